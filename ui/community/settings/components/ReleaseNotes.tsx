/** The release notes, newest version first, over the settings panel. */
import { useEffect, useId, useRef } from 'react';
import { createPortal } from 'react-dom';
import { useTranslation } from 'react-i18next';
import { changeBadge, orderChanges, readReleases } from '../roadmap';

/** Just above the settings panel. */
const NOTES_LAYER = 30010;

const BADGE_KEYS = {
  feature: 'settings.changelog_badge_feature',
  deleted: 'settings.changelog_badge_deleted',
  improvement: 'settings.changelog_badge_improvement',
  fix: 'settings.changelog_badge_fix',
} as const;

export function ReleaseNotes({ onClose }: { onClose(): void }) {
  const { t } = useTranslation();
  const titleId = useId();
  const box = useRef<HTMLDivElement>(null);
  const releases = readReleases(t('settings.patchnotes_data', { returnObjects: true }));

  useEffect(() => {
    const onKey = (event: KeyboardEvent) => {
      if (event.key !== 'Escape') return;
      // Escape closes the notes only, not the panel beneath them.
      event.stopPropagation();
      onClose();
    };
    const onMouseDown = (event: MouseEvent) => {
      if (box.current && event.target instanceof Node && !box.current.contains(event.target))
        onClose();
    };
    // The page behind stays where it is while the notes are read.
    const overflow = document.body.style.overflow;
    document.body.style.overflow = 'hidden';
    window.addEventListener('keydown', onKey, true);
    document.addEventListener('mousedown', onMouseDown);
    return () => {
      document.body.style.overflow = overflow;
      window.removeEventListener('keydown', onKey, true);
      document.removeEventListener('mousedown', onMouseDown);
    };
  }, [onClose]);

  return createPortal(
    <div className="settings-notes-backdrop" style={{ zIndex: NOTES_LAYER }}>
      <div
        ref={box}
        role="dialog"
        aria-modal="true"
        aria-labelledby={titleId}
        className="settings-notes"
      >
        <header className="settings-notes-header">
          <h3 id={titleId} className="settings-notes-title">
            {t('settings.patchnotes_title')}
          </h3>
          <button
            type="button"
            className="settings-close"
            aria-label={t('settings.roadmap_patchnotes_close_aria')}
            onClick={onClose}
          >
            ×
          </button>
        </header>
        <ol className="settings-notes-list">
          {releases.map((release, index) => (
            <li
              key={release.version}
              className={`settings-release ${index === 0 ? 'settings-release--latest' : ''}`}
              data-version={release.version}
            >
              <div className="settings-release-head">
                <span className="settings-release-version">{release.version}</span>
                <span className="settings-release-date">{release.date}</span>
              </div>
              <ul className="settings-release-changes">
                {orderChanges(release.changes).map((change, i) => {
                  const badge = changeBadge(change.type);
                  return (
                    <li key={i} data-type={change.type}>
                      <span className={`settings-badge settings-badge--${badge}`}>
                        {t(BADGE_KEYS[badge])}
                      </span>
                      <span>{change.text}</span>
                    </li>
                  );
                })}
              </ul>
            </li>
          ))}
        </ol>
      </div>
    </div>,
    document.body,
  );
}
