/** The organisers' floating panel: invite a co-host, edit, end or cancel the event. */
import { useTranslation } from 'react-i18next';
import { Spinner } from './icons';

export interface ManagementPanelProps {
  busy: boolean;
  onInvite(): void;
  onEdit(): void;
  onEnd(): void;
  onCancel(): void;
}

export function ManagementPanel({ busy, onInvite, onEdit, onEnd, onCancel }: ManagementPanelProps) {
  const { t } = useTranslation();
  return (
    <aside className="event-manage" aria-label={t('dashboard.event_detail_manager_panel_title')}>
      <h3>{t('dashboard.event_detail_manager_panel_title')}</h3>
      <button type="button" className="events-button" disabled={busy} onClick={onInvite}>
        {t('dashboard.event_invite_cohost_cta')}
      </button>
      <button type="button" className="events-button" disabled={busy} onClick={onEdit}>
        {t('dashboard.event_detail_edit_event')}
      </button>
      <button
        type="button"
        className="events-button events-button--primary"
        disabled={busy}
        onClick={onEnd}
      >
        {busy ? (
          <>
            <Spinner /> {t('dashboard.event_detail_action_busy')}
          </>
        ) : (
          t('dashboard.event_detail_finish_event')
        )}
      </button>
      <button
        type="button"
        className="events-button events-button--danger"
        disabled={busy}
        onClick={onCancel}
      >
        {t('dashboard.event_detail_cancel_event')}
      </button>
    </aside>
  );
}
