/** How the board's saving stands: shown so a failed save is never silent. */
import { useTranslation } from 'react-i18next';
import { useBoardSaves } from '../saveQueue';

export function SaveStatus({ projectId }: { projectId: string }) {
  const { t } = useTranslation();
  const { status, lastError, savedVersion, merged } = useBoardSaves();
  const mine = useBoardSaves((s) => s.projectId === projectId);
  if (!mine || (status === 'idle' && savedVersion === 0)) return null;
  const text =
    status === 'pending'
      ? t('wiki.blueprint.save_pending')
      : status === 'saving'
        ? t('wiki.blueprint.save_saving')
        : status === 'error'
          ? t('wiki.blueprint.save_failed', { message: lastError })
          : status === 'refused'
            ? t('wiki.blueprint.save_refused', { message: lastError })
            : status === 'conflict'
              ? t('wiki.blueprint.save_conflict')
              : merged
                ? t('wiki.blueprint.save_merged')
                : t('wiki.blueprint.save_saved');
  return (
    <div
      className={`bp-save-status bp-save-status--${status}`}
      role="status"
      data-save-status={status}
      data-save-merged={merged ? '' : undefined}
    >
      {text}
    </div>
  );
}
