/**
 * The list panel: heading, search, add button and the entries. A category
 * may hold thousands of entries, so only the rows in view (and a few around
 * them) are in the page; the rest is empty space of the right height.
 */
import { useLayoutEffect, useMemo, useRef, useState, type CSSProperties } from 'react';
import { useTranslation } from 'react-i18next';
import type { CategoryScreen } from '../fields';
import { shownImage } from '../records/entry';
import type { WikiEntry } from '../records/types';
import { filterEntries, noteSnippet } from '../search';
import { useWikiScreen } from '../store';
import { CategoryIcon, PlusIcon, SearchIcon } from './icons';

/** Every row is this tall, which is what lets the list place rows without measuring them. */
export const ROW_HEIGHT = 56;
const OVERSCAN = 8;

export function thumbnailStyle(entry: WikiEntry): CSSProperties {
  return { objectPosition: `50% ${entry.crop}%` };
}

function Row(props: {
  entry: WikiEntry;
  screen: CategoryScreen;
  active: boolean;
  top: number;
  onPick(id: string): void;
}) {
  const { t } = useTranslation();
  const { entry, screen } = props;
  const isNote = screen.id === 'notas';
  const title = isNote
    ? entry.texts.title || t('wiki.free_notes.untitled')
    : entry.texts.name || t('wiki.common.unnamed');
  const subtitle = isNote
    ? noteSnippet(entry.texts.content ?? '')
    : screen.rowSubtitle
      ? (entry.texts[screen.rowSubtitle] ?? '')
      : '';
  const picture = shownImage(entry);
  // Locations are always framed square in the list.
  const round = entry.shape === 'round' && screen.id !== 'localizaciones';
  return (
    <button
      type="button"
      className={`wiki-list-row${props.active ? ' wiki-list-row--active' : ''}`}
      style={{ top: props.top, height: ROW_HEIGHT }}
      aria-current={props.active ? 'true' : undefined}
      data-entry-id={entry.id}
      onClick={() => props.onPick(entry.id)}
    >
      {screen.thumbnails ? (
        <span className={`wiki-thumb${round ? ' wiki-thumb--round' : ''}`}>
          {picture !== '' ? (
            <img src={picture} alt="" loading="lazy" style={thumbnailStyle(entry)} />
          ) : (
            <CategoryIcon icon={screen.icon} size={16} />
          )}
        </span>
      ) : null}
      <span className="wiki-list-row-text">
        <span className="wiki-list-row-title">{title}</span>
        {subtitle !== '' ? <span className="wiki-list-row-subtitle">{subtitle}</span> : null}
      </span>
    </button>
  );
}

export function ListPanel(props: { screen: CategoryScreen; readOnly: boolean; width: number }) {
  const { t } = useTranslation();
  const { screen } = props;
  const entries = useWikiScreen((s) => s.entries);
  const loaded = useWikiScreen((s) => s.loaded);
  const query = useWikiScreen((s) => s.query);
  const selectedId = useWikiScreen((s) => s.selectedId);
  const setQuery = useWikiScreen((s) => s.setQuery);
  const select = useWikiScreen((s) => s.select);
  const add = useWikiScreen((s) => s.add);
  const shown = useMemo(
    () => filterEntries(entries, screen.searchFields, query),
    [entries, screen.searchFields, query],
  );

  const scroller = useRef<HTMLDivElement>(null);
  const [view, setView] = useState({ top: 0, height: 600 });
  useLayoutEffect(() => {
    const element = scroller.current;
    if (!element) return;
    const measure = () => setView({ top: element.scrollTop, height: element.clientHeight });
    measure();
    const observer = new ResizeObserver(measure);
    observer.observe(element);
    return () => observer.disconnect();
  }, []);
  // A new search starts at the top of its results.
  useLayoutEffect(() => {
    if (scroller.current) scroller.current.scrollTop = 0;
    setView((v) => ({ ...v, top: 0 }));
  }, [query, screen.id]);

  const first = Math.max(0, Math.floor(view.top / ROW_HEIGHT) - OVERSCAN);
  const last = Math.min(shown.length, Math.ceil((view.top + view.height) / ROW_HEIGHT) + OVERSCAN);

  return (
    <aside className="wiki-list-panel" style={{ width: props.width }} data-category={screen.id}>
      <h2 className="wiki-list-heading">{t(screen.listHeadingKey)}</h2>
      <label className="wiki-search">
        <SearchIcon />
        <input
          type="search"
          value={query}
          placeholder={t(screen.searchKey)}
          aria-label={t(screen.searchKey)}
          onChange={(event) => setQuery(event.target.value)}
        />
      </label>
      {props.readOnly ? null : (
        <button type="button" className="wiki-add-button" onClick={add}>
          <PlusIcon />
          {t(screen.addKey)}
        </button>
      )}
      <div
        className="wiki-list"
        ref={scroller}
        role="list"
        onScroll={(event) => {
          const top = event.currentTarget.scrollTop;
          setView((v) => (v.top === top ? v : { ...v, top }));
        }}
      >
        {shown.length === 0 ? (
          loaded ? (
            <p className="wiki-list-empty">{t(screen.emptyKey)}</p>
          ) : null
        ) : (
          <div className="wiki-list-space" style={{ height: shown.length * ROW_HEIGHT }}>
            {shown.slice(first, last).map((entry, i) => (
              <Row
                key={entry.id}
                entry={entry}
                screen={screen}
                active={entry.id === selectedId}
                top={(first + i) * ROW_HEIGHT}
                onPick={select}
              />
            ))}
          </div>
        )}
      </div>
    </aside>
  );
}
