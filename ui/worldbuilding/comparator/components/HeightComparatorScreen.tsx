/** The height comparator tab: the form and list on the left, the chart on the right. */
import { useEffect, useRef, useState, type FormEvent } from 'react';
import { useTranslation } from 'react-i18next';
import { cloudErrorText } from '../../../foundation/cloud/errorText';
import { ConfirmDialog, UnsavedChangesDialog } from '../../../foundation/dialogs';
// Straight from its file: the frame's index also holds the shell that shows this screen.
import { useUnsavedGuard } from '../../../foundation/frame/useUnsavedGuard';
import { LineIcon } from '../../../foundation/icons';
import type { TabScreenProps } from '../../../foundation/workspace/components/WorkspaceScreen';
// Straight from its file: the workspace's index holds this screen's own tab table.
import { useFillWindow } from '../../../foundation/workspace/useFillWindow';
import { clampHeight, MAX_HEIGHT_CM, MIN_HEIGHT_CM, stepZoom, ZOOM } from '../geometry';
import {
  EMPTY_FORM,
  fieldsOf,
  formAfterSave,
  formOf,
  useComparator,
  type ComparatorForm,
} from '../store';
import type { ComparatorCharacter, ComparatorError } from '../types';
import { ComparatorChart } from './ComparatorChart';
import './comparator.css';

/** What the form says under its buttons: a failure with the service's words, or a notice. */
type Failure = { key: string; error?: ComparatorError } | null;

function SilhouetteMenu(props: {
  value: 'male' | 'female';
  disabled: boolean;
  onChange(value: 'male' | 'female'): void;
}) {
  const { t } = useTranslation();
  const [open, setOpen] = useState(false);
  const ref = useRef<HTMLDivElement>(null);
  useEffect(() => {
    if (!open) return;
    const onPress = (event: MouseEvent) => {
      if (!ref.current?.contains(event.target as Node)) setOpen(false);
    };
    const onKey = (event: KeyboardEvent) => {
      if (event.key === 'Escape') setOpen(false);
    };
    document.addEventListener('mousedown', onPress);
    document.addEventListener('keydown', onKey);
    return () => {
      document.removeEventListener('mousedown', onPress);
      document.removeEventListener('keydown', onKey);
    };
  }, [open]);
  const options = ['male', 'female'] as const;
  return (
    <div className="hc-select" ref={ref}>
      <button
        type="button"
        className="hc-input hc-select-button"
        aria-haspopup="listbox"
        aria-expanded={open}
        disabled={props.disabled}
        onClick={() => setOpen((was) => !was)}
      >
        {t(`height_comparator.silhouette_${props.value}`)}
        <span aria-hidden="true">▾</span>
      </button>
      {open ? (
        <ul className="hc-select-menu" role="listbox">
          {options.map((option) => (
            <li
              key={option}
              role="option"
              aria-selected={option === props.value}
              className="hc-select-option"
              onClick={() => {
                props.onChange(option);
                setOpen(false);
              }}
            >
              <span>{t(`height_comparator.silhouette_${option}`)}</span>
              {option === props.value ? <span aria-hidden="true">✓</span> : null}
            </li>
          ))}
        </ul>
      ) : null}
    </div>
  );
}

const sameForm = (a: ComparatorForm, b: ComparatorForm) =>
  a.name === b.name && a.height === b.height && a.color === b.color && a.gender === b.gender;

export function HeightComparatorScreen({ cloud, userId, projectId, access }: TabScreenProps) {
  const { t } = useTranslation();
  const characters = useComparator((s) => s.characters);
  const loading = useComparator((s) => s.loading);
  const store = useComparator.getState;
  const [form, setForm] = useState<ComparatorForm>(EMPTY_FORM);
  // The form as it is when a save answers, not as it was when it left.
  const formNow = useRef(form);
  formNow.current = form;
  /** The figure being edited, as the version the form was loaded from. */
  const [editing, setEditing] = useState<ComparatorCharacter | null>(null);
  const editingId = editing?.id ?? null;
  const [hidden, setHidden] = useState<Record<string, boolean>>({});
  const [offsets, setOffsets] = useState<Record<string, number>>({});
  const [zoom, setZoom] = useState<number>(ZOOM.initial);
  const [pendingDelete, setPendingDelete] = useState<ComparatorCharacter | null>(null);
  const [busy, setBusy] = useState(false);
  const [failure, setFailure] = useState<Failure>(null);
  // Readers look at the figures; the cloud would refuse their changes anyway.
  const readOnly = access === 'viewer';
  const fill = useFillWindow<HTMLElement>();
  // A figure typed or changed and not yet stored: leaving the tab or editing another asks first.
  const guard = useUnsavedGuard(
    'comparator form',
    !readOnly && !sameForm(form, editing ? formOf(editing) : EMPTY_FORM),
  );

  useEffect(() => {
    setHidden({});
    setOffsets({});
    setZoom(ZOOM.initial);
    setFailure(null);
    void store()
      .load(cloud, projectId)
      .then((error) => {
        if (error) setFailure({ key: 'height_comparator.err_load', error });
      });
  }, [cloud, projectId, store]);

  const submit = async (event: FormEvent) => {
    event.preventDefault();
    if (busy || readOnly || !projectId) return;
    const sent = form;
    const fields = fieldsOf(sent);
    if (fields === null) return;
    const base = editing;
    setBusy(true);
    const result = base
      ? await store().update(cloud, base, fields)
      : await store().add(cloud, userId, fields);
    setBusy(false);
    // What the writer typed, before or during the save, stays in the form
    // unless it is stored, so nothing has to be typed again.
    const after = formAfterSave(sent, formNow.current, base, result);
    setForm(after.form);
    setEditing(after.editing);
    const notice = after.notice;
    if (notice === null) setFailure(null);
    else if (notice.kind === 'changed') setFailure({ key: 'height_comparator.changed_elsewhere' });
    else if (notice.kind === 'gone') setFailure({ key: 'height_comparator.gone_elsewhere' });
    else
      setFailure({
        key: base ? 'height_comparator.err_update' : 'height_comparator.err_add',
        error: notice.error,
      });
  };

  const confirmDelete = async () => {
    const target = pendingDelete;
    setPendingDelete(null);
    if (!target) return;
    const error = await store().remove(cloud, target.id);
    if (error) {
      setFailure({ key: 'height_comparator.err_delete', error });
      return;
    }
    setFailure(null);
    setHidden(({ [target.id]: _gone, ...rest }) => rest);
    setOffsets(({ [target.id]: _gone, ...rest }) => rest);
    if (editingId === target.id) {
      setEditing(null);
      setForm(EMPTY_FORM);
    }
  };

  const visible = characters.filter((c) => !hidden[c.id]);
  const failureText = failure
    ? failure.error
      ? t(failure.key, {
          message: cloudErrorText(t, failure.error) || t('height_comparator.err_unknown'),
        })
      : t(failure.key)
    : '';

  return (
    <section
      className="hc-root"
      data-tab-panel="heightComparator"
      ref={fill.ref}
      style={fill.style}
    >
      <aside className="hc-side">
        <h2 className="hc-title">{t('height_comparator.title')}</h2>
        <p className="hc-subtitle">{t('height_comparator.subtitle')}</p>
        {/* No browser validation: a height out of range is held to 60-600 on submit, not refused. */}
        <form className="hc-form" noValidate onSubmit={(event) => void submit(event)}>
          <label className="hc-field">
            <span>{t('height_comparator.form_name')}</span>
            <input
              className="hc-input"
              value={form.name}
              placeholder={t('height_comparator.form_name_placeholder')}
              disabled={readOnly}
              onChange={(e) => setForm({ ...form, name: e.target.value })}
            />
          </label>
          <div className="hc-field-row">
            <label className="hc-field">
              <span>{t('height_comparator.form_height_cm')}</span>
              <input
                className="hc-input"
                type="number"
                min={MIN_HEIGHT_CM}
                max={MAX_HEIGHT_CM}
                value={form.height}
                disabled={readOnly}
                onChange={(e) => setForm({ ...form, height: e.target.value })}
              />
            </label>
            <label className="hc-field hc-field--color">
              <span>{t('height_comparator.form_color')}</span>
              <input
                className="hc-color"
                type="color"
                value={form.color}
                disabled={readOnly}
                onChange={(e) => setForm({ ...form, color: e.target.value })}
              />
            </label>
          </div>
          <div className="hc-field">
            <span>{t('height_comparator.form_silhouette')}</span>
            <SilhouetteMenu
              value={form.gender}
              disabled={readOnly}
              onChange={(gender) => setForm({ ...form, gender })}
            />
          </div>
          <div className="hc-form-actions">
            <button
              type="submit"
              className="hc-button hc-button--primary"
              disabled={busy || readOnly}
            >
              {t(editingId ? 'height_comparator.save_changes' : 'height_comparator.add_character')}
            </button>
            {editingId ? (
              <button
                type="button"
                className="hc-button"
                onClick={() => {
                  setEditing(null);
                  setForm(EMPTY_FORM);
                  setFailure(null);
                }}
              >
                {t('common.cancel')}
              </button>
            ) : null}
          </div>
          {failureText ? (
            <p className="hc-error" role="alert">
              {failureText}
            </p>
          ) : null}
        </form>
        <h3 className="hc-list-heading">
          {t('height_comparator.characters_count', { count: characters.length })}
        </h3>
        <ul className="hc-list" data-testid="comparator-list">
          {characters.map((c) => (
            <li key={c.id} className="hc-row" data-character={c.name}>
              <input
                type="checkbox"
                className="hc-row-check"
                checked={!hidden[c.id]}
                title={t('height_comparator.show_on_board')}
                aria-label={t('height_comparator.show_on_board')}
                onChange={(e) => setHidden({ ...hidden, [c.id]: !e.target.checked })}
              />
              <div className="hc-row-text">
                <span className="hc-row-name">{c.name}</span>
                <span className="hc-row-detail">
                  {`${clampHeight(c.height)} cm · ${t(
                    c.gender === 'female'
                      ? 'height_comparator.silhouette_female'
                      : 'height_comparator.silhouette_male',
                  )}`}
                </span>
              </div>
              <span className="hc-row-dot" style={{ background: c.color }} aria-hidden="true" />
              {readOnly ? null : (
                <>
                  <button
                    type="button"
                    className="hc-icon-button"
                    title={t('dashboard.edit')}
                    aria-label={t('dashboard.edit')}
                    onClick={() =>
                      guard.leave(() => {
                        setEditing(c);
                        setForm(formOf(c));
                        setFailure(null);
                      })
                    }
                  >
                    <LineIcon size={15}>
                      <path d="M4 20h4L19 9l-4-4L4 16v4z" />
                      <path d="M13.5 6.5l4 4" />
                    </LineIcon>
                  </button>
                  <button
                    type="button"
                    className="hc-icon-button hc-icon-button--danger"
                    title={t('common.delete')}
                    aria-label={t('common.delete')}
                    onClick={() => setPendingDelete(c)}
                  >
                    <LineIcon size={15}>
                      <path d="M4 7h16M9 7V4h6v3M6 7l1 13h10l1-13" />
                    </LineIcon>
                  </button>
                </>
              )}
            </li>
          ))}
          {characters.length === 0 && !loading ? (
            <li className="hc-empty">{t('height_comparator.empty')}</li>
          ) : null}
        </ul>
      </aside>
      <div className="hc-main">
        <div className="hc-zoom" role="group" aria-label={t('height_comparator.zoom_aria')}>
          <button
            type="button"
            className="hc-button"
            aria-label={t('height_comparator.zoom_out')}
            onClick={() => setZoom((z) => stepZoom(z, -ZOOM.buttonStep))}
          >
            -
          </button>
          <span className="hc-zoom-value" data-testid="comparator-zoom">
            {`${Math.round(zoom * 100)}%`}
          </span>
          <button
            type="button"
            className="hc-button"
            aria-label={t('height_comparator.zoom_in')}
            onClick={() => setZoom((z) => stepZoom(z, ZOOM.buttonStep))}
          >
            +
          </button>
          <button type="button" className="hc-button" onClick={() => setZoom(ZOOM.initial)}>
            100%
          </button>
        </div>
        <ComparatorChart
          figures={visible}
          zoom={zoom}
          offsets={offsets}
          onOffset={(id, offset) => setOffsets((was) => ({ ...was, [id]: offset }))}
          onZoom={setZoom}
        />
      </div>
      {pendingDelete ? (
        <ConfirmDialog
          title={t('confirm_dialog.delete_comparator_character.title')}
          message={t('confirm_dialog.delete_comparator_character.message', {
            name: pendingDelete.name,
          })}
          confirmLabel={t('common.delete')}
          onConfirm={() => void confirmDelete()}
          onCancel={() => setPendingDelete(null)}
        />
      ) : null}
      {guard.asking ? (
        <UnsavedChangesDialog onDiscard={guard.asking.discard} onKeep={guard.asking.keep} />
      ) : null}
    </section>
  );
}
