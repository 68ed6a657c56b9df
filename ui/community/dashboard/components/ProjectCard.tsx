/** One cover card of the carousels, and the create slot in front of the owned ones. */
import { useTranslation } from 'react-i18next';
import { displayLocale, normaliseLanguage } from '../../../foundation/i18n';
import type { ProjectSummary, SharedProjectSummary } from '../catalogue';
import { eventBadgeOf, formatCardDate, formatWordCount, roleKeyOf } from '../cardFacts';
import { lastEditedAt } from '../ownedSort';
import { PlusIcon } from './icons';

export function CreateSlot() {
  const { t } = useTranslation();
  return (
    <div className="project-card project-card--create" role="button" tabIndex={0}>
      <span className="project-card-create-icon">
        <PlusIcon />
      </span>
      <span className="project-card-create-label">{t('dashboard.create_story')}</span>
    </div>
  );
}

export interface CardMenu {
  open: boolean;
  disabled: boolean;
  onToggle(): void;
  onEdit(): void;
  onDelete(): void;
}

export interface ProjectCardProps {
  project: ProjectSummary | SharedProjectSummary;
  words: number;
  /** Owned cards carry the edit and delete menu; shared cards have none. */
  menu?: CardMenu;
}

function isShared(project: ProjectSummary): project is SharedProjectSummary {
  return 'membershipRole' in project;
}

function OwnerChip({ project }: { project: SharedProjectSummary }) {
  const { t } = useTranslation();
  const name = project.ownerUsername ?? '';
  const roleKey = roleKeyOf(project.membershipRole);
  const tone = roleKey === 'dashboard.role_editor' ? 'editor' : 'reader';
  return (
    <div className="project-card-badges">
      <span className="project-owner-chip">
        {project.ownerAvatarUrl ? (
          <img className="project-owner-avatar" src={project.ownerAvatarUrl} alt="" />
        ) : (
          <span className="project-owner-avatar project-owner-avatar--initial" aria-hidden="true">
            {name.slice(0, 1).toUpperCase() || '?'}
          </span>
        )}
        {name ? <span className="project-owner-name">{name}</span> : null}
      </span>
      <span className={`project-role-pill project-role-pill--${tone}`}>{t(roleKey)}</span>
    </div>
  );
}

function EventBadges({ project }: { project: ProjectSummary }) {
  const { t } = useTranslation();
  const badge = eventBadgeOf(project);
  if (!badge) return null;
  return (
    <div className="project-card-badges" aria-label={t('dashboard.card_event_badge_aria')}>
      <span className="project-event-badge">
        {badge.name === null
          ? t('dashboard.card_event_badge')
          : t('dashboard.card_event_with_name', { name: badge.name })}
      </span>
      <span className={`project-event-status project-event-status--${badge.tone}`}>
        {t(badge.statusKey)}
      </span>
    </div>
  );
}

function Menu({ menu }: { menu: CardMenu }) {
  const { t } = useTranslation();
  return (
    <div className="project-card-menu-area">
      <button
        type="button"
        className="project-card-menu-button"
        aria-label={t('dashboard.card_menu_aria')}
        aria-haspopup="menu"
        aria-expanded={menu.open}
        disabled={menu.disabled}
        onClick={menu.onToggle}
      >
        ⋯
      </button>
      {menu.open ? (
        <div className="project-card-menu" role="menu">
          <button type="button" role="menuitem" disabled={menu.disabled} onClick={menu.onEdit}>
            {t('dashboard.edit')}
          </button>
          <button
            type="button"
            role="menuitem"
            className="project-card-menu-danger"
            disabled={menu.disabled}
            onClick={menu.onDelete}
          >
            {t('common.delete')}
          </button>
        </div>
      ) : null}
    </div>
  );
}

export function ProjectCard({ project, words, menu }: ProjectCardProps) {
  const { t, i18n } = useTranslation();
  const locale = displayLocale(normaliseLanguage(i18n.language));
  const position = project.cover_position ?? 50;
  return (
    <div
      className="project-card"
      tabIndex={0}
      data-project-id={project.id}
      aria-label={project.title}
    >
      {project.cover_url ? (
        <img
          className="project-card-cover"
          src={project.cover_url}
          alt=""
          draggable={false}
          style={{ objectPosition: `50% ${position}%` }}
        />
      ) : (
        // The title is drawn by the stylesheet so it is not read out twice.
        <div className="project-card-blank" data-title={project.title} aria-hidden="true" />
      )}
      {isShared(project) ? <OwnerChip project={project} /> : <EventBadges project={project} />}
      {menu ? <Menu menu={menu} /> : null}
      <div className="project-card-overlay">
        <h3 className="project-card-title">{project.title}</h3>
        {project.description ? (
          <p className="project-card-description">{project.description}</p>
        ) : null}
        <p className="project-card-meta">
          {project.genre ?? t('dashboard.no_genre')} ·{' '}
          {/* Given as a plain value, not as `count`, so the grouped digits are shown as they are. */}
          {t('dashboard.card_words', { replace: { count: formatWordCount(words, locale) } })}
        </p>
        {/* Each label stays with its date, so a narrow card breaks the line at the dot. */}
        <p className="project-card-dates">
          <span className="project-card-date">
            {t('dashboard.card_created')} {formatCardDate(project.created_at, locale)} ·
          </span>{' '}
          <span className="project-card-date">
            {t('dashboard.card_edited')} {formatCardDate(lastEditedAt(project), locale)}
          </span>
        </p>
      </div>
    </div>
  );
}
