/** The few line icons the dashboard draws. */
import { LineIcon } from '../../../foundation/icons';

const WEIGHT = 1.8;

export function PlusIcon({ size = 56 }: { size?: number }) {
  return (
    <LineIcon size={size} weight={WEIGHT}>
      <path d="M12 5v14M5 12h14" />
    </LineIcon>
  );
}

export function SortIcon() {
  return (
    <LineIcon size={18} weight={WEIGHT}>
      <path d="M7 4v16M4 7l3-3 3 3M17 20V4M14 17l3 3 3-3" />
    </LineIcon>
  );
}

export function CheckIcon() {
  return (
    <LineIcon size={16} weight={WEIGHT}>
      <path d="M5 12.5l4.5 4.5L19 7.5" />
    </LineIcon>
  );
}

export function BooksIcon() {
  return (
    <LineIcon size={18} weight={WEIGHT}>
      <path d="M4 19.5V5a1 1 0 011-1h3a1 1 0 011 1v14.5M9 8h3M14.5 5.3l2.9-.8a1 1 0 011.2.7l3.1 12.5a1 1 0 01-.7 1.2l-2.9.8a1 1 0 01-1.2-.7L13.8 6.5a1 1 0 01.7-1.2zM3 20h11" />
    </LineIcon>
  );
}

export function PeopleIcon() {
  return (
    <LineIcon size={18} weight={WEIGHT}>
      <path d="M16 19v-1a4 4 0 00-4-4H7a4 4 0 00-4 4v1M9.5 10.5a3.5 3.5 0 100-7 3.5 3.5 0 000 7zM21 19v-1a4 4 0 00-3-3.87M16 3.63a3.5 3.5 0 010 6.74" />
    </LineIcon>
  );
}
