/** The reader or editor pill beside the brand for a collaborator. */
import { useTranslation } from 'react-i18next';
import type { AccessLevel } from '../../../community/access';

const BADGES: Partial<Record<AccessLevel, { label: string; title: string; className: string }>> = {
  viewer: {
    label: 'topbar.reader_badge',
    title: 'topbar.reader_badge_title',
    className: 'role-badge--reader',
  },
  editor: {
    label: 'topbar.editor_badge',
    title: 'topbar.editor_badge_title',
    className: 'role-badge--editor',
  },
};

export function RoleBadge({ access }: { access: AccessLevel }) {
  const { t } = useTranslation();
  const badge = BADGES[access];
  if (!badge) return null;
  return (
    <span className={`role-badge ${badge.className}`} title={t(badge.title)}>
      {t(badge.label)}
    </span>
  );
}
