/** The body of an entry of any category but notes, read or edited in place. */
import { useTranslation } from 'react-i18next';
import type { SupabaseClient } from '@supabase/supabase-js';
import type { CategoryScreen, IdentityGroup } from '../fields';
import { WIKI_CATEGORIES } from '../records/categories';
import { shownImage } from '../records/entry';
import { useWikiScreen } from '../store';
import { ConnectionsCard } from './ConnectionsCard';
import { ImagesCard } from './ImagesCard';
import { CategoryIcon } from './icons';

/** The picture the frame shows: the chosen file's preview, nothing once removed, else the stored one. */
function useFramePicture(): string {
  return useWikiScreen(
    (s) => s.previewUrl ?? (s.image.kind === 'remove' ? '' : shownImage(s.form)),
  );
}

function IdentityInputs({ group }: { group: IdentityGroup }) {
  const { t } = useTranslation();
  const texts = useWikiScreen((s) => s.form.texts);
  const setText = useWikiScreen((s) => s.setText);
  return (
    <div className={`wiki-identity-grid wiki-identity-grid--${group.columns}`}>
      {group.inputs.map((input) => (
        <input
          key={input.column}
          className={`wiki-input${input.wide ? ' wiki-input--wide' : ''}${input.large ? ' wiki-input--large' : ''}`}
          value={texts[input.column] ?? ''}
          placeholder={t(input.placeholderKey)}
          aria-label={t(input.placeholderKey)}
          data-column={input.column}
          onChange={(event) => setText(input.column, event.target.value)}
        />
      ))}
    </div>
  );
}

function IdentityCard({ screen, editing }: { screen: CategoryScreen; editing: boolean }) {
  const { t } = useTranslation();
  const form = useWikiScreen((s) => s.form);
  const picture = useFramePicture();
  const spec = WIKI_CATEGORIES[screen.id];
  const name = form.texts.name ?? '';
  const title =
    name.trim() !== ''
      ? name
      : editing && screen.nameFallbackKey
        ? t(screen.nameFallbackKey)
        : name;
  const subtitle =
    screen.subtitle.map((c) => form.texts[c] ?? '').find((v) => v.trim() !== '') ?? '';
  const isLocation = screen.id === 'localizaciones';
  const [first, ...others] = screen.identity;
  const alt = screen.images ? t(screen.images.altKey) : '';
  const focus = { objectPosition: `50% ${form.crop}%` };

  const frame = spec.image ? (
    isLocation ? (
      <div className="wiki-cover-strip">
        {picture !== '' ? (
          <img src={picture} alt={alt} style={focus} />
        ) : (
          <CategoryIcon icon={screen.icon} size={40} />
        )}
      </div>
    ) : (
      <div
        className={`wiki-image-frame${form.shape === 'round' ? ' wiki-image-frame--round' : ''}`}
      >
        {picture !== '' ? (
          <img src={picture} alt={alt} style={focus} />
        ) : (
          <CategoryIcon icon={screen.icon} size={40} />
        )}
      </div>
    )
  ) : null;

  return (
    <>
      <section
        className={`wiki-card wiki-identity-card${isLocation ? ' wiki-identity-card--cover' : ''}`}
      >
        {isLocation ? frame : null}
        <div className="wiki-identity-row">
          {!isLocation ? frame : null}
          <div className="wiki-identity-text">
            {editing && first?.headingKey ? (
              <h3 className="wiki-card-heading">{t(first.headingKey)}</h3>
            ) : null}
            {editing && first ? (
              <IdentityInputs group={first} />
            ) : (
              <>
                <p className="wiki-identity-name">{title}</p>
                {subtitle !== '' ? <p className="wiki-identity-subtitle">{subtitle}</p> : null}
              </>
            )}
          </div>
        </div>
      </section>
      {editing
        ? others.map((group, i) => (
            <section className="wiki-card" key={i}>
              {group.headingKey ? (
                <h3 className="wiki-card-heading">{t(group.headingKey)}</h3>
              ) : null}
              <IdentityInputs group={group} />
            </section>
          ))
        : null}
    </>
  );
}

function LineCard({ screen, editing }: { screen: CategoryScreen; editing: boolean }) {
  const { t } = useTranslation();
  const card = screen.lineCard;
  const value = useWikiScreen((s) => (card ? (s.form.texts[card.column] ?? '') : ''));
  const setText = useWikiScreen((s) => s.setText);
  if (!card || (!editing && value.trim() === '')) return null;
  return (
    <section className="wiki-card">
      <h3 className="wiki-card-heading">{t(card.headingKey)}</h3>
      {editing ? (
        <input
          className="wiki-input wiki-input--wide"
          value={value}
          placeholder={t(card.placeholderKey)}
          aria-label={t(card.headingKey)}
          data-column={card.column}
          onChange={(event) => setText(card.column, event.target.value)}
        />
      ) : (
        <p className="wiki-long-text">{value}</p>
      )}
    </section>
  );
}

function Chips({ screen }: { screen: CategoryScreen }) {
  const { t } = useTranslation();
  const texts = useWikiScreen((s) => s.form.texts);
  const chips = screen.chips.filter((chip) => (texts[chip.column] ?? '').trim() !== '');
  if (chips.length === 0) return null;
  return (
    <div className="wiki-chips">
      {chips.map((chip) => (
        <span className="wiki-chip" key={chip.column}>
          <span className="wiki-chip-label">{t(chip.labelKey)}</span> {texts[chip.column]}
        </span>
      ))}
    </div>
  );
}

function LongTexts({ screen, editing }: { screen: CategoryScreen; editing: boolean }) {
  const { t } = useTranslation();
  const texts = useWikiScreen((s) => s.form.texts);
  const setText = useWikiScreen((s) => s.setText);
  return (
    <>
      {screen.longTexts.map((field) => {
        const value = texts[field.column] ?? '';
        if (!editing && value.trim() === '') return null;
        return (
          <section className="wiki-card" key={field.column} data-long-text={field.column}>
            <h3 className="wiki-card-heading">{t(field.labelKey)}</h3>
            {editing ? (
              <textarea
                className="wiki-textarea"
                rows={4}
                value={value}
                placeholder={t(field.placeholderKey)}
                aria-label={t(field.labelKey)}
                data-column={field.column}
                onChange={(event) => setText(field.column, event.target.value)}
              />
            ) : (
              <p className="wiki-long-text">{value}</p>
            )}
          </section>
        );
      })}
    </>
  );
}

export function EntryBody(props: {
  screen: CategoryScreen;
  editing: boolean;
  cloud: SupabaseClient;
  projectId: string;
}) {
  const { screen, editing } = props;
  const id = useWikiScreen((s) => s.form.id);
  const spec = WIKI_CATEGORIES[screen.id];
  return (
    <div className="wiki-entry-body">
      <IdentityCard screen={screen} editing={editing} />
      {editing && screen.images && spec.image ? (
        <ImagesCard texts={screen.images} hasShape={spec.image.hasShape} />
      ) : null}
      <LineCard screen={screen} editing={editing} />
      {!editing ? <Chips screen={screen} /> : null}
      {id !== '' ? (
        <ConnectionsCard
          cloud={props.cloud}
          projectId={props.projectId}
          kind={spec.kind}
          wikiId={id}
        />
      ) : null}
      <LongTexts screen={screen} editing={editing} />
    </div>
  );
}
