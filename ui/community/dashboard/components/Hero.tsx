/** The greeting above the projects: a tagline that changes on each visit. */
import { useEffect, useRef, useState } from 'react';
import { useTranslation } from 'react-i18next';
import type { TFunction } from 'i18next';
import { readHeroLastIndex, storeHeroLastIndex } from '../preferences';
import { pickTaglineIndex, readTaglines, type Tagline } from '../taglines';

function chooseTagline(t: TFunction): Tagline {
  const list = readTaglines(t('dashboard.hero_taglines', { returnObjects: true }));
  const index = pickTaglineIndex(list.length, readHeroLastIndex(), Math.random);
  const chosen = index === null ? undefined : list[index];
  if (index === null || !chosen) {
    return { title: t('dashboard.hero_title'), subtitle: t('dashboard.hero_subtitle') };
  }
  storeHeroLastIndex(index);
  return chosen;
}

export function Hero() {
  const { t, i18n } = useTranslation();
  const [tagline, setTagline] = useState(() => chooseTagline(t));
  const shownFor = useRef(i18n.language);

  // A new language draws a new tagline in that language.
  useEffect(() => {
    if (shownFor.current === i18n.language) return;
    shownFor.current = i18n.language;
    setTagline(chooseTagline(t));
  }, [i18n.language, t]);

  return (
    <header className="dashboard-hero">
      <h1 className="dashboard-hero-title">{tagline.title}</h1>
      <p className="dashboard-hero-subtitle">{tagline.subtitle}</p>
    </header>
  );
}
