/** The small menu beside the "Projects" heading that orders the owned projects. */
import { useEffect, useRef, useState } from 'react';
import { useTranslation } from 'react-i18next';
import type { OwnedSort } from '../preferences';
import { CheckIcon, SortIcon } from './icons';

const OPTIONS: { sort: OwnedSort; labelKey: string }[] = [
  { sort: 'created_at', labelKey: 'dashboard.owned_projects_sort_by_created' },
  { sort: 'updated_at', labelKey: 'dashboard.owned_projects_sort_by_edited' },
];

export function SortMenu({ sort, onChoose }: { sort: OwnedSort; onChoose(sort: OwnedSort): void }) {
  const { t } = useTranslation();
  const [open, setOpen] = useState(false);
  const area = useRef<HTMLDivElement>(null);

  useEffect(() => {
    if (!open) return;
    const onMouseDown = (event: MouseEvent) => {
      if (!area.current?.contains(event.target as Node)) setOpen(false);
    };
    const onKey = (event: KeyboardEvent) => {
      if (event.key === 'Escape') setOpen(false);
    };
    document.addEventListener('mousedown', onMouseDown);
    document.addEventListener('keydown', onKey);
    return () => {
      document.removeEventListener('mousedown', onMouseDown);
      document.removeEventListener('keydown', onKey);
    };
  }, [open]);

  return (
    <div className="dashboard-sort" ref={area}>
      <button
        type="button"
        className="dashboard-sort-button"
        aria-label={t('dashboard.owned_projects_sort_aria')}
        title={t('dashboard.owned_projects_sort_aria')}
        aria-haspopup="menu"
        aria-expanded={open}
        onClick={() => setOpen((o) => !o)}
      >
        <SortIcon />
      </button>
      {open ? (
        <div className="dashboard-sort-menu" role="menu">
          {OPTIONS.map((option) => (
            <button
              key={option.sort}
              type="button"
              role="menuitemradio"
              aria-checked={option.sort === sort}
              onClick={() => {
                setOpen(false);
                onChoose(option.sort);
              }}
            >
              <span className="dashboard-sort-check">
                {option.sort === sort ? <CheckIcon /> : null}
              </span>
              {t(option.labelKey)}
            </button>
          ))}
        </div>
      ) : null}
    </div>
  );
}
