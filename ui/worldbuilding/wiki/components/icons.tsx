/** The wiki's line icons: one per category, and the few its buttons use. */
import type { ReactElement } from 'react';
import { LineIcon } from '../../../foundation/icons';
import type { RailIcon } from '../fields';

const CATEGORY_PATHS: Record<RailIcon, ReactElement> = {
  person: (
    <>
      <circle cx="12" cy="8" r="4" />
      <path d="M4 21c0-4 3.6-7 8-7s8 3 8 7" />
    </>
  ),
  pin: (
    <>
      <path d="M12 21s-7-6.2-7-12a7 7 0 0 1 14 0c0 5.8-7 12-7 12z" />
      <circle cx="12" cy="9" r="2.5" />
    </>
  ),
  sparkles: (
    <>
      <path d="M12 3l1.8 4.7L18.5 9.5l-4.7 1.8L12 16l-1.8-4.7L5.5 9.5l4.7-1.8z" />
      <path d="M19 15l.8 2.2L22 18l-2.2.8L19 21l-.8-2.2L16 18l2.2-.8z" />
    </>
  ),
  group: (
    <>
      <circle cx="9" cy="8" r="3.5" />
      <circle cx="17" cy="9" r="2.5" />
      <path d="M2.5 20c0-3.6 2.9-6.5 6.5-6.5s6.5 2.9 6.5 6.5" />
      <path d="M15.5 14.2c3 .2 5.5 2.4 5.5 5.3" />
    </>
  ),
  insect: (
    <>
      <ellipse cx="12" cy="14" rx="4" ry="6" />
      <circle cx="12" cy="6" r="2.2" />
      <path d="M8 11H4M8 15H3.5M8.5 19l-3 2M16 11h4M16 15h4.5M15.5 19l3 2M10.5 4.2 9 2M13.5 4.2 15 2" />
    </>
  ),
  leaf: (
    <>
      <path d="M5 19c0-9 6-14 15-14 0 9-5 15-14 15z" />
      <path d="M5 19 14 10" />
    </>
  ),
  sword: (
    <>
      <path d="M14.5 3H21v6.5L10 20.5 3.5 14z" />
      <path d="M6 12l6 6M3 21l3-3" />
    </>
  ),
  file: (
    <>
      <path d="M14 3H6a2 2 0 0 0-2 2v14a2 2 0 0 0 2 2h12a2 2 0 0 0 2-2V9z" />
      <path d="M14 3v6h6M8 13h8M8 17h6" />
    </>
  ),
};

export function CategoryIcon({ icon, size = 20 }: { icon: RailIcon; size?: number }) {
  return <LineIcon size={size}>{CATEGORY_PATHS[icon]}</LineIcon>;
}

export const SearchIcon = () => (
  <LineIcon size={16}>
    <circle cx="11" cy="11" r="7" />
    <path d="m20 20-4-4" />
  </LineIcon>
);

export const PlusIcon = () => (
  <LineIcon size={16}>
    <path d="M12 5v14M5 12h14" />
  </LineIcon>
);

export const PenIcon = () => (
  <LineIcon size={16}>
    <path d="M4 20h4L19 9l-4-4L4 16z" />
    <path d="m13.5 6.5 4 4" />
  </LineIcon>
);

export const TrashIcon = () => (
  <LineIcon size={16}>
    <path d="M4 7h16M9 7V4h6v3M6 7l1 13h10l1-13M10 11v6M14 11v6" />
  </LineIcon>
);

export const BranchIcon = () => (
  <LineIcon size={16}>
    <circle cx="6" cy="5" r="2" />
    <circle cx="6" cy="19" r="2" />
    <circle cx="18" cy="8" r="2" />
    <path d="M6 7v10M18 10c0 4-6 3-11.2 7.5" />
  </LineIcon>
);
