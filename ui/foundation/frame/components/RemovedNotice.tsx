/** The red notice shown when the owner removed the writer from the open project. */
import { useEffect } from 'react';
import { useTranslation } from 'react-i18next';
import { REMOVED_NOTICE_MS, useFrame } from '../store';

export function RemovedNotice() {
  const { t } = useTranslation();
  const notice = useFrame((s) => s.removedNotice);
  const dismiss = useFrame((s) => s.dismissRemovedNotice);

  useEffect(() => {
    if (!notice) return;
    // Keyed on the serial: a newer notice restarts the full time.
    const timer = window.setTimeout(() => dismiss(notice.serial), REMOVED_NOTICE_MS);
    return () => window.clearTimeout(timer);
  }, [notice, dismiss]);

  if (!notice) return null;
  return (
    <div className="removed-notice" role="alert">
      {t(notice.key)}
    </div>
  );
}
