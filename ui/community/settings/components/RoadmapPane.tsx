/** The roadmap by phase, and the button that opens the release notes. */
import { useEffect, useState } from 'react';
import { useTranslation } from 'react-i18next';
import { IN_DEVELOPMENT_BLOCK, readRoadmapBlocks } from '../roadmap';
import { ReleaseNotes } from './ReleaseNotes';

export function RoadmapPane({ onOverlayChange }: { onOverlayChange(open: boolean): void }) {
  const { t } = useTranslation();
  const [notesOpen, setNotesOpen] = useState(false);
  const blocks = readRoadmapBlocks(t('settings.roadmap_blocks', { returnObjects: true }));

  useEffect(() => {
    onOverlayChange(notesOpen);
  }, [notesOpen, onOverlayChange]);
  // Leaving the tab with the notes open must not leave the panel deaf to Escape.
  useEffect(() => () => onOverlayChange(false), [onOverlayChange]);

  return (
    <section className="settings-pane" aria-labelledby="settings-roadmap-title">
      <h3 id="settings-roadmap-title" className="settings-pane-title">
        {t('settings.roadmap_title')}
      </h3>
      <p className="settings-pane-desc">
        {t('settings.roadmap_intro_start')}
        <strong>{t('settings.roadmap_intro_strong')}</strong>
        {t('settings.roadmap_intro_end')}
      </p>
      <div className="settings-roadmap">
        {blocks.map((block) => {
          const current = block.id === IN_DEVELOPMENT_BLOCK;
          return (
            <article
              key={block.id || block.phase}
              className={`settings-card settings-roadmap-block ${current ? 'settings-roadmap-block--current' : ''}`}
              data-block={block.id}
            >
              <h4 className="settings-card-title settings-roadmap-phase">
                {current ? <span className="settings-roadmap-dot" aria-hidden="true" /> : null}
                {block.phase}
              </h4>
              <ul className="settings-roadmap-items">
                {block.items.map((item, index) => (
                  <li key={index}>
                    <svg viewBox="0 0 16 16" aria-hidden="true" className="settings-roadmap-icon">
                      <path
                        d="M3 8.5l3 3 7-7"
                        fill="none"
                        stroke="currentColor"
                        strokeWidth="1.8"
                        strokeLinecap="round"
                        strokeLinejoin="round"
                      />
                    </svg>
                    <span>{item}</span>
                  </li>
                ))}
              </ul>
            </article>
          );
        })}
      </div>
      <button type="button" className="settings-button" onClick={() => setNotesOpen(true)}>
        {t('settings.patchnotes')}
      </button>
      {notesOpen ? <ReleaseNotes onClose={() => setNotesOpen(false)} /> : null}
    </section>
  );
}
