/**
 * The Manuscript tab: the format form that restyles the open page as the
 * writer changes it, and the Word export and import.
 */
import { useEffect, useMemo, useRef, useState } from 'react';
import { useTranslation } from 'react-i18next';
import type { SupabaseClient } from '../../../foundation/cloud';
import { ImportDocxDialog } from '../../../manuscript/import';
import {
  FONT_CHOICES,
  isSpellcheckOn,
  saveProjectSettingsChanges,
  useManuscriptSettingsCache,
  type ManuscriptSettings,
} from '../../../manuscript/records';
import { subSectionAnchorId } from '../subsections';
import {
  FIELD_BOUNDS,
  acceptFieldValue,
  createSettingsSaveQueue,
  type NumberFieldName,
} from '../manuscriptForm';
import '../manuscript.css';

/** Whether the project's settings have been read for the form. */
export type SettingsLoad = 'loading' | 'ready' | 'failed';

export interface ManuscriptPaneProps {
  cloud: SupabaseClient;
  projectId: string | null;
  userId: string | null;
  settingsLoad: SettingsLoad;
  /** Reads the project's settings from the cloud into the cache again. */
  reloadSettings(): void;
}

interface NumberInputProps {
  id: string;
  field: NumberFieldName;
  label: string;
  value: number;
  disabled?: boolean;
  onCommit(field: NumberFieldName, value: number): void;
}

/**
 * A number field that only ever hands on a value inside its range. While the
 * writer types, the text is theirs; when they leave the field it shows the
 * value in use again, so an emptied or negative entry never lingers.
 */
function NumberInput({ id, field, label, value, disabled, onCommit }: NumberInputProps) {
  const [draft, setDraft] = useState(String(value));
  const bounds = FIELD_BOUNDS[field];
  useEffect(() => {
    // The cache moved (this field's own commit, or a reload): follow it,
    // unless the text already says the same number ("1." while typing 1.5).
    setDraft((text) => (acceptFieldValue(field, text) === value ? text : String(value)));
  }, [field, value]);
  return (
    <div className="manuscript-field">
      <label htmlFor={id}>{label}</label>
      <input
        id={id}
        type="number"
        inputMode="decimal"
        min={bounds.min}
        max={bounds.max}
        step={bounds.step}
        value={draft}
        disabled={disabled}
        onChange={(e) => {
          setDraft(e.target.value);
          const accepted = acceptFieldValue(field, e.target.value);
          if (accepted !== null && accepted !== value) onCommit(field, accepted);
        }}
        onBlur={() => setDraft(String(value))}
      />
    </div>
  );
}

export function ManuscriptPane(props: ManuscriptPaneProps) {
  const { t } = useTranslation();
  const { cloud, projectId, userId, settingsLoad, reloadSettings } = props;
  const entry = useManuscriptSettingsCache((s) =>
    projectId ? s.byProjectId[projectId] : undefined,
  );
  const [progress, setProgress] = useState<{ done: number; total: number } | null>(null);
  const exporting = useRef(false);
  const [importOpen, setImportOpen] = useState(false);
  const [unsaved, setUnsaved] = useState(false);

  const reload = useRef(reloadSettings);
  reload.current = reloadSettings;
  const queue = useMemo(
    () =>
      createSettingsSaveQueue({
        read: (id) => useManuscriptSettingsCache.getState().getSnapshot(id),
        save: (id, settings, base) => saveProjectSettingsChanges(cloud, id, settings, base),
        onSaved: () => reload.current(),
        onFailing: setUnsaved,
      }),
    [cloud],
  );

  const change = (partial: Partial<ManuscriptSettings>) => {
    if (!projectId) return;
    // The page behind restyles at once; the cloud gets what the writer changed.
    const before = useManuscriptSettingsCache.getState().getSnapshot(projectId);
    useManuscriptSettingsCache.getState().setSnapshot(projectId, partial);
    queue.changed(projectId, before);
  };
  const commitNumber = (field: NumberFieldName, value: number) => change({ [field]: value });

  const exportNow = async () => {
    if (exporting.current) return;
    if (!projectId) {
      window.alert(t('settings.export_alert_no_project'));
      return;
    }
    exporting.current = true;
    setProgress({ done: 0, total: 0 });
    try {
      const { exportManuscript } = await import('../../../manuscript/export');
      await exportManuscript(cloud, projectId, {
        settings: useManuscriptSettingsCache.getState().getSnapshot(projectId),
        filterName: t('settings.export_word_filter'),
        onProgress: setProgress,
      });
    } catch (error) {
      console.error('[export] no se pudo exportar el manuscrito:', error);
      window.alert(t('settings.export_alert_error'));
    } finally {
      exporting.current = false;
      setProgress(null);
    }
  };

  const busy = progress !== null;
  const s = entry;
  const fontKnown = s ? FONT_CHOICES.some((c) => c.value === s.fontFamily) : true;

  return (
    <section className="settings-pane manuscript-pane" aria-labelledby="settings-manuscript-title">
      <h3 id="settings-manuscript-title" className="settings-pane-title">
        {t('settings.export')}
      </h3>
      <p className="settings-pane-desc">{t('settings.export_intro')}</p>

      <div className="settings-card" id={subSectionAnchorId('manuscript-format')}>
        <h4 className="settings-card-title">{t('settings.manuscript_format_title')}</h4>
        <p className="settings-card-desc">{t('settings.manuscript_format_desc')}</p>
        {unsaved ? (
          <p className="settings-card-desc manuscript-unsaved" role="status">
            {t('settings.manuscript_not_saved')}
          </p>
        ) : null}
        {settingsLoad === 'failed' && !s ? (
          <p className="settings-error">{t('settings.export_canvas_load_error')}</p>
        ) : settingsLoad === 'loading' || !s ? (
          <p className="settings-hint">{t('settings.export_canvas_loading')}</p>
        ) : (
          <div className="manuscript-grid">
            <div className="manuscript-field">
              <label htmlFor="manuscript-font">{t('editor.label_typography')}</label>
              <select
                id="manuscript-font"
                value={s.fontFamily}
                onChange={(e) => change({ fontFamily: e.target.value })}
              >
                {fontKnown ? null : <option value={s.fontFamily}>{s.fontFamily}</option>}
                {FONT_CHOICES.map((c) => (
                  <option key={c.value} value={c.value}>
                    {c.labelKey ? t(c.labelKey) : c.label}
                  </option>
                ))}
              </select>
            </div>
            <NumberInput
              id="manuscript-font-size"
              field="fontSize"
              label={t('editor.label_font_size_pt')}
              value={s.fontSize}
              onCommit={commitNumber}
            />
            <div className="manuscript-field">
              <label htmlFor="manuscript-page-size">{t('editor.label_page_size')}</label>
              <select
                id="manuscript-page-size"
                value={s.pageSize === 'A5' ? 'A5' : 'A4'}
                onChange={(e) => change({ pageSize: e.target.value === 'A5' ? 'A5' : 'A4' })}
              >
                <option value="A4">A4</option>
                <option value="A5">A5</option>
              </select>
            </div>
            <NumberInput
              id="manuscript-line-height"
              field="lineHeight"
              label={t('editor.label_line_height')}
              value={s.lineHeight}
              onCommit={commitNumber}
            />
            <div className="manuscript-span">
              <NumberInput
                id="manuscript-spacing"
                field="espaciadoParrafos"
                label={t('editor.label_paragraph_spacing')}
                value={s.espaciadoParrafos}
                onCommit={commitNumber}
              />
            </div>
            <div className="manuscript-span">
              <label className="manuscript-check">
                <input
                  type="checkbox"
                  checked={s.indentEnabled}
                  onChange={(e) => change({ indentEnabled: e.target.checked })}
                />
                <span>{t('settings.manuscript_indent_enabled_label')}</span>
              </label>
              <div className={s.indentEnabled ? '' : 'manuscript-dimmed'}>
                <NumberInput
                  id="manuscript-indent"
                  field="indentValue"
                  label={t('editor.label_indent_first')}
                  value={s.indentValue}
                  disabled={!s.indentEnabled}
                  onCommit={commitNumber}
                />
              </div>
            </div>
            <NumberInput
              id="manuscript-inner-margin"
              field="innerMargin"
              label={t('editor.label_inner_margin')}
              value={s.innerMargin}
              onCommit={commitNumber}
            />
            <NumberInput
              id="manuscript-outer-margin"
              field="outerMargin"
              label={t('editor.label_outer_margin')}
              value={s.outerMargin}
              onCommit={commitNumber}
            />
            <div className="manuscript-span manuscript-separator">
              <h5 className="settings-card-title">{t('settings.manuscript_drop_cap_title')}</h5>
              <p className="settings-card-desc">{t('settings.manuscript_drop_cap_desc')}</p>
            </div>
            <NumberInput
              id="manuscript-drop-cap-size"
              field="dropCapSize"
              label={t('settings.manuscript_drop_cap_size_label')}
              value={s.dropCapSize}
              onCommit={commitNumber}
            />
            <div className="manuscript-field manuscript-checks">
              <label className="manuscript-check">
                <input
                  type="checkbox"
                  checked={s.dropCapBold}
                  onChange={(e) => change({ dropCapBold: e.target.checked })}
                />
                <span>{t('settings.manuscript_drop_cap_bold_label')}</span>
              </label>
              <label className="manuscript-check">
                <input
                  type="checkbox"
                  checked={s.dropCapItalic}
                  onChange={(e) => change({ dropCapItalic: e.target.checked })}
                />
                <span>{t('settings.manuscript_drop_cap_italic_label')}</span>
              </label>
            </div>
          </div>
        )}
      </div>

      {s && settingsLoad !== 'loading' ? (
        <div className="settings-card">
          <label className="manuscript-check">
            <input
              type="checkbox"
              aria-label={t('settings.manuscript_spellcheck_aria')}
              checked={!isSpellcheckOn(s)}
              onChange={(e) => change({ spellcheckEnabled: !e.target.checked })}
            />
            <span className="settings-card-title">{t('settings.manuscript_spellcheck_label')}</span>
          </label>
          <p className="settings-hint">
            {isSpellcheckOn(s)
              ? t('settings.manuscript_spellcheck_hint_on')
              : t('settings.manuscript_spellcheck_hint_off')}
          </p>
        </div>
      ) : null}

      <div className="settings-card" id={subSectionAnchorId('manuscript-word-export')}>
        <h4 className="settings-card-title">{t('settings.manuscript_export_title')}</h4>
        <p className="settings-card-desc">{t('settings.manuscript_export_desc')}</p>
        <div className="manuscript-actions">
          <button
            type="button"
            className="manuscript-action"
            disabled={busy || !projectId}
            aria-busy={busy}
            onClick={() => void exportNow()}
          >
            <span className="manuscript-action-title">
              {progress && progress.total > 0
                ? t('settings.manuscript_export_progress', progress)
                : t('settings.manuscript_export_button')}
            </span>
            <span className="manuscript-action-sub">{t('settings.export_word_title')}</span>
          </button>
          <button
            type="button"
            className="manuscript-action"
            disabled={busy || !projectId || !userId}
            onClick={() => setImportOpen(true)}
          >
            <span className="manuscript-action-title">
              {t('settings.manuscript_import_button')}
            </span>
            <span className="manuscript-action-sub">{t('settings.manuscript_import_desc')}</span>
          </button>
        </div>
      </div>

      {importOpen && projectId && userId ? (
        <ImportDocxDialog
          cloud={cloud}
          projectId={projectId}
          userId={userId}
          onClose={() => setImportOpen(false)}
          onImported={reloadSettings}
        />
      ) : null}
    </section>
  );
}
