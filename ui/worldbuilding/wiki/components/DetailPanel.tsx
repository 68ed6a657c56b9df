/** The detail panel: the header with its actions, then the placeholder or the entry. */
import { useTranslation } from 'react-i18next';
import type { SupabaseClient } from '@supabase/supabase-js';
import type { CategoryScreen } from '../fields';
import { WIKI_CATEGORIES } from '../records/categories';
import { useWikiScreen } from '../store';
import { ConnectionsCard } from './ConnectionsCard';
import { EntryBody } from './EntryBody';
import { PenIcon, TrashIcon } from './icons';

function Actions(props: { readOnly: boolean; onSave(): void }) {
  const { t } = useTranslation();
  const editing = useWikiScreen((s) => s.editing);
  const selected = useWikiScreen((s) => s.selectedId !== null);
  const saving = useWikiScreen((s) => s.saving);
  const edit = useWikiScreen((s) => s.edit);
  const cancel = useWikiScreen((s) => s.cancel);
  const askDelete = useWikiScreen((s) => s.askDelete);
  if (props.readOnly) return null;
  if (editing) {
    return (
      <div className="wiki-actions">
        <button
          type="button"
          className="wiki-button wiki-button--primary"
          disabled={saving}
          onClick={props.onSave}
        >
          {saving ? t('wiki.common.saving') : t('wiki.common.save')}
        </button>
        <button type="button" className="wiki-button" onClick={cancel}>
          {t('wiki.common.cancel')}
        </button>
      </div>
    );
  }
  if (!selected) return null;
  return (
    <div className="wiki-actions">
      <button type="button" className="wiki-button" onClick={edit}>
        <PenIcon />
        {t('wiki.common.edit')}
      </button>
      <button type="button" className="wiki-button wiki-button--danger" onClick={askDelete}>
        <TrashIcon />
        {t('common.delete')}
      </button>
    </div>
  );
}

function NoteBody(props: { cloud: SupabaseClient; projectId: string; editing: boolean }) {
  const { t } = useTranslation();
  const form = useWikiScreen((s) => s.form);
  const setText = useWikiScreen((s) => s.setText);
  const connections =
    form.id !== '' ? (
      <ConnectionsCard
        cloud={props.cloud}
        projectId={props.projectId}
        kind="note"
        wikiId={form.id}
      />
    ) : null;
  if (props.editing) {
    return (
      <div className="wiki-note-body wiki-note-body--editing">
        <input
          className="wiki-note-title-input"
          value={form.texts.title ?? ''}
          placeholder={t('wiki.free_notes.ph_title')}
          aria-label={t('wiki.free_notes.ph_title')}
          data-column="title"
          onChange={(event) => setText('title', event.target.value)}
        />
        {connections}
        <textarea
          className="wiki-note-editor"
          value={form.texts.content ?? ''}
          placeholder={t('wiki.free_notes.placeholder_editor')}
          aria-label={t('wiki.free_notes.placeholder_editor')}
          data-column="content"
          onChange={(event) => setText('content', event.target.value)}
        />
      </div>
    );
  }
  const content = form.texts.content ?? '';
  return (
    <div className="wiki-note-body">
      {connections}
      {content.trim() === '' ? (
        <p className="wiki-note-empty">{t('wiki.free_notes.empty_content')}</p>
      ) : (
        <p className="wiki-long-text wiki-note-content">{content}</p>
      )}
    </div>
  );
}

export function DetailPanel(props: {
  screen: CategoryScreen;
  readOnly: boolean;
  cloud: SupabaseClient;
  projectId: string;
  onSave(): void;
}) {
  const { t } = useTranslation();
  const { screen } = props;
  const editing = useWikiScreen((s) => s.editing);
  const selectedId = useWikiScreen((s) => s.selectedId);
  const name = useWikiScreen((s) => s.form.texts[WIKI_CATEGORIES[screen.id].nameColumn] ?? '');
  const showing = editing || selectedId !== null;
  const isNote = screen.id === 'notas';

  let title: string;
  if (isNote) title = showing && !editing ? name.trim() || t('wiki.free_notes.untitled') : '';
  else title = selectedId !== null && name.trim() !== '' ? name : t(screen.defaultTitleKey ?? '');

  return (
    <section className="wiki-detail-panel" aria-label={title || t(screen.nameKey)}>
      <header className={`wiki-detail-header${isNote ? ' wiki-detail-header--note' : ''}`}>
        <h2 className="wiki-detail-title">{title}</h2>
        <Actions readOnly={props.readOnly} onSave={props.onSave} />
      </header>
      {!showing ? (
        <div className="wiki-placeholder">{t(screen.placeholderKey)}</div>
      ) : (
        <div className="wiki-entry-scroll">
          {isNote ? (
            <NoteBody cloud={props.cloud} projectId={props.projectId} editing={editing} />
          ) : (
            <EntryBody
              screen={screen}
              editing={editing}
              cloud={props.cloud}
              projectId={props.projectId}
            />
          )}
        </div>
      )}
    </section>
  );
}
