/**
 * The home screen: a greeting, the writer's own projects in a coverflow with
 * the create slot in front, the projects others share with them, and the
 * dialogs that create, edit and delete projects.
 */
import { useCallback, useEffect, useMemo, useRef, useState, type ComponentType } from 'react';
import { useTranslation } from 'react-i18next';
import { useNavigate } from 'react-router-dom';
import type { SupabaseClient } from '@supabase/supabase-js';
import type { TFunction } from 'i18next';
import { cloudConfig, cloudErrorText } from '../../../foundation/cloud';
import { ConfirmDialog } from '../../../foundation/dialogs';
import type { ProjectSummary } from '../catalogue';
import { sortOwnedProjects } from '../ownedSort';
import {
  readOwnedSort,
  storeOwnedSort,
  useSocialMenuPreferences,
  type OwnedSort,
} from '../preferences';
import {
  deleteProjectWithCover,
  saveProjectDialog,
  type ActionContext,
  type DeleteOutcome,
  type ProjectDialogValues,
  type SaveOutcome,
} from '../projectActions';
import {
  sectionAfterScroll,
  sectionScrollTarget,
  type PendingChoice,
  type ProjectSection,
  type ScrollArea,
  type SectionBox,
} from '../sectionScroll';
import { useProjectCatalogue } from '../store';
import { useWordTotals } from '../useWordTotals';
import { Hero } from './Hero';
import { BooksIcon, PeopleIcon } from './icons';
import { ProjectCard, CreateSlot } from './ProjectCard';
import { ProjectCarousel, type CarouselSlide } from './ProjectCarousel';
import { DIALOG_LAYER, ProjectDialog, type DialogPhase } from './ProjectDialog';
import { SortMenu } from './SortMenu';
import './dashboard.css';

/** What the writing-events view is handed when it is mounted in the dashboard. */
export interface EventsViewProps {
  cloud: SupabaseClient;
  userId: string;
  /** Opens the project dialog to create a project inside the given event. */
  onCreateProjectInEvent(eventId: string): void;
  /** Bumped after each project created inside an event, so the view reloads. */
  refreshKey: number;
}

export interface DashboardScreenProps {
  cloud: SupabaseClient;
  userId: string;
  /** The writing-events view; without it the dashboard has no events section. */
  eventsView?: ComponentType<EventsViewProps>;
}

type Section = 'owned' | 'shared' | 'events';

interface DialogState {
  editing: ProjectSummary | null;
  eventId: string | null;
}

function saveMessage(t: TFunction, outcome: SaveOutcome): string {
  if (outcome.ok) return '';
  switch (outcome.problem) {
    case 'title_required':
      return t('dashboard.err_title_required');
    case 'upload':
      return t('dashboard.err_upload_cover', { message: cloudErrorText(t, outcome) });
    case 'update':
      return t('dashboard.err_update_project', { message: cloudErrorText(t, outcome) });
    case 'create':
      return t('dashboard.err_create_project', { message: cloudErrorText(t, outcome) });
    default:
      return t('dashboard.err_save_unexpected');
  }
}

function deleteMessage(t: TFunction, outcome: DeleteOutcome): string {
  if (outcome.ok) return '';
  if (outcome.problem === 'delete')
    return t('dashboard.err_delete_project', { message: cloudErrorText(t, outcome) });
  if (outcome.problem === 'kept') return t('dashboard.err_delete_kept');
  return t('dashboard.err_delete_unexpected');
}

/**
 * Where the project sections sit in the scroll area's content. Measured from
 * the drawn boxes, so it does not matter which ancestor positions them.
 */
function measureSections(
  area: HTMLElement,
  sections: [ProjectSection, HTMLElement | null][],
): SectionBox[] {
  const areaTop = area.getBoundingClientRect().top;
  return sections.flatMap(([id, el]) => {
    if (!el) return [];
    const box = el.getBoundingClientRect();
    return [{ id, top: box.top - areaTop + area.scrollTop, height: box.height }];
  });
}

function scrollState(area: HTMLElement): ScrollArea {
  return {
    scrollTop: area.scrollTop,
    clientHeight: area.clientHeight,
    scrollHeight: area.scrollHeight,
  };
}

export function DashboardScreen({ cloud, userId, eventsView: EventsView }: DashboardScreenProps) {
  const { t, i18n } = useTranslation();
  const navigate = useNavigate();
  const { ownedProjects, sharedProjects, loading, fetchProjects } = useProjectCatalogue();
  const visibility = useSocialMenuPreferences((s) => s.visibility);
  const words = useWordTotals(cloud, ownedProjects, sharedProjects);

  const [section, setSection] = useState<Section>('owned');
  const [sort, setSort] = useState<OwnedSort>(readOwnedSort);
  const [dialog, setDialog] = useState<DialogState | null>(null);
  const [phase, setPhase] = useState<DialogPhase>('idle');
  const [deleting, setDeleting] = useState(false);
  const [menuFor, setMenuFor] = useState<string | null>(null);
  const [pendingDelete, setPendingDelete] = useState<ProjectSummary | null>(null);
  const [eventRefresh, setEventRefresh] = useState(0);
  const busy = phase !== 'idle' || deleting;

  const scrollRef = useRef<HTMLDivElement>(null);
  const ownedRef = useRef<HTMLElement>(null);
  const sharedRef = useRef<HTMLElement>(null);
  // A switcher choice whose smooth scroll has not arrived yet.
  const pendingRef = useRef<PendingChoice | null>(null);

  const showShared = visibility.dashboardSharedProjects;
  const showEvents = visibility.dashboardEvents && EventsView !== undefined;
  const switcher: { id: Section; labelKey: string }[] = [
    { id: 'owned', labelKey: 'dashboard.projects_heading' },
    ...(showShared
      ? [{ id: 'shared' as const, labelKey: 'dashboard.shared_projects_heading' }]
      : []),
    ...(showEvents ? [{ id: 'events' as const, labelKey: 'dashboard.events_heading' }] : []),
  ];
  // One section alone needs no switcher.
  const showSwitcher = switcher.length > 1;

  /** Reloads the catalogue and reports a failed load. */
  const reload = useCallback(async () => {
    await fetchProjects(cloud, userId);
    const state = useProjectCatalogue.getState();
    if (state.userId === userId && state.fetchError)
      window.alert(
        t('dashboard.err_load_projects', { message: cloudErrorText(t, state.fetchError) }),
      );
  }, [cloud, userId, fetchProjects, t]);

  useEffect(() => {
    let live = true;
    void fetchProjects(cloud, userId).then(() => {
      const error = useProjectCatalogue.getState().fetchError;
      if (live && error)
        window.alert(t('dashboard.err_load_projects', { message: cloudErrorText(t, error) }));
    });
    return () => {
      live = false;
    };
    // Reloaded for a new writer and for a new language; `t` follows the language.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [cloud, userId, i18n.language]);

  // A preference switch that hides the active section sends the writer back to Projects.
  useEffect(() => {
    if ((section === 'shared' && !showShared) || (section === 'events' && !showEvents))
      setSection('owned');
  }, [section, showShared, showEvents]);

  // While the projects are shown, the section nearest the middle is the
  // active one, except while a switcher choice is scrolling into place.
  const showingEvents = section === 'events';
  useEffect(() => {
    const area = scrollRef.current;
    if (!area || showingEvents) return;
    const onScroll = () => {
      const sections = measureSections(area, [
        ['owned', ownedRef.current],
        ['shared', showShared ? sharedRef.current : null],
      ]);
      const verdict = sectionAfterScroll(pendingRef.current, sections, scrollState(area));
      pendingRef.current = verdict.pending;
      setSection(verdict.active);
    };
    // The writer taking the wheel ends the switcher's hold; where they scroll decides.
    const onWriterScroll = () => {
      pendingRef.current = null;
    };
    // A smooth scroll that stopped short (cut off by a layout change) still
    // leaves the chosen section marked, but no longer holds later scrolling.
    const onScrollEnd = () => {
      pendingRef.current = null;
    };
    area.addEventListener('scroll', onScroll, { passive: true });
    area.addEventListener('scrollend', onScrollEnd, { passive: true });
    area.addEventListener('wheel', onWriterScroll, { passive: true });
    area.addEventListener('touchstart', onWriterScroll, { passive: true });
    area.addEventListener('keydown', onWriterScroll);
    return () => {
      area.removeEventListener('scroll', onScroll);
      area.removeEventListener('scrollend', onScrollEnd);
      area.removeEventListener('wheel', onWriterScroll);
      area.removeEventListener('touchstart', onWriterScroll);
      area.removeEventListener('keydown', onWriterScroll);
    };
  }, [showingEvents, showShared]);

  // One card menu at a time; a press anywhere outside it closes it.
  useEffect(() => {
    if (menuFor === null) return;
    const onMouseDown = (event: MouseEvent) => {
      if (!(event.target as Element).closest('.project-card-menu-area')) setMenuFor(null);
    };
    document.addEventListener('mousedown', onMouseDown);
    return () => document.removeEventListener('mousedown', onMouseDown);
  }, [menuFor]);

  const chooseSection = (next: Section) => {
    setSection(next);
    pendingRef.current = null;
    const area = scrollRef.current;
    if (!area) return;
    if (next === 'events') {
      area.scrollTo({ top: 0 });
      return;
    }
    // On the next frame the section is mounted even when the events view was showing.
    requestAnimationFrame(() => {
      const el = next === 'owned' ? ownedRef.current : sharedRef.current;
      const [box] = measureSections(area, [[next, el]]);
      if (!box) return;
      const target = sectionScrollTarget(box, scrollState(area));
      if (Math.abs(area.scrollTop - target) < 1) return;
      pendingRef.current = { section: next, target };
      area.scrollTo({ top: target, behavior: 'smooth' });
    });
  };

  const chooseSort = (next: OwnedSort) => {
    setSort(next);
    storeOwnedSort(next);
  };

  const context = (): ActionContext => ({
    cloud,
    cloudUrl: cloudConfig()?.url ?? '',
    userId,
    now: () => Date.now(),
    onPhase: setPhase,
  });

  const openProject = (id: string) => navigate(`/project/${encodeURIComponent(id)}`);

  const submitDialog = async (values: ProjectDialogValues) => {
    if (!dialog || busy) return;
    const target = dialog;
    if (values.title.trim() === '') {
      window.alert(t('dashboard.err_title_required'));
      return;
    }
    setPhase('saving');
    let outcome: SaveOutcome;
    try {
      outcome = await saveProjectDialog(context(), values, target);
    } finally {
      setPhase('idle');
    }
    if (!outcome.ok) {
      window.alert(saveMessage(t, outcome));
      return;
    }
    setDialog(null);
    await reload();
    if (target.eventId && !target.editing) setEventRefresh((n) => n + 1);
    if (outcome.createdId !== null)
      navigate(`/project/${encodeURIComponent(outcome.createdId)}`, { replace: true });
  };

  const confirmDelete = async () => {
    const project = pendingDelete;
    setPendingDelete(null);
    setMenuFor(null);
    if (!project || busy) return;
    setDeleting(true);
    let outcome: DeleteOutcome;
    try {
      outcome = await deleteProjectWithCover(context(), project);
    } finally {
      setDeleting(false);
    }
    if (!outcome.ok) {
      window.alert(deleteMessage(t, outcome));
      return;
    }
    await reload();
  };

  const sortedOwned = useMemo(() => sortOwnedProjects(ownedProjects, sort), [ownedProjects, sort]);

  const ownedSlides: CarouselSlide[] = [
    { key: 'create', node: <CreateSlot /> },
    ...sortedOwned.map((project) => ({
      key: project.id,
      node: (
        <ProjectCard
          project={project}
          words={words.get(project.id) ?? 0}
          menu={{
            open: menuFor === project.id,
            disabled: busy,
            onToggle: () => setMenuFor((open) => (open === project.id ? null : project.id)),
            onEdit: () => {
              setMenuFor(null);
              setDialog({ editing: project, eventId: null });
            },
            onDelete: () => setPendingDelete(project),
          }}
        />
      ),
    })),
  ];
  const sharedSlides: CarouselSlide[] = sharedProjects.map((project) => ({
    key: project.id,
    node: <ProjectCard project={project} words={words.get(project.id) ?? 0} />,
  }));

  return (
    <div className="dashboard-screen" data-testid="dashboard">
      <div
        className={`dashboard-scroll ${showSwitcher ? 'dashboard-scroll--switcher' : ''}`}
        ref={scrollRef}
      >
        {section === 'events' && EventsView ? (
          <EventsView
            cloud={cloud}
            userId={userId}
            refreshKey={eventRefresh}
            onCreateProjectInEvent={(eventId) => setDialog({ editing: null, eventId })}
          />
        ) : (
          <>
            <Hero />
            <section
              className="dashboard-section"
              ref={ownedRef}
              aria-labelledby="dashboard-owned-heading"
              data-section="owned"
            >
              <div className="dashboard-section-heading">
                <h2 id="dashboard-owned-heading">{t('dashboard.projects_heading')}</h2>
                <SortMenu sort={sort} onChoose={chooseSort} />
              </div>
              {loading && ownedProjects.length === 0 ? (
                <p className="dashboard-loading">{t('dashboard.loading_projects')}</p>
              ) : (
                <ProjectCarousel
                  label={t('dashboard.projects_heading')}
                  slides={ownedSlides}
                  // The newest project greets the writer in the middle, the
                  // create slot just beside it.
                  initialSlide={sortedOwned.length > 0 ? 1 : 0}
                  busy={busy}
                  onOpen={(index) => {
                    if (index === 0) setDialog({ editing: null, eventId: null });
                    else {
                      const project = sortedOwned[index - 1];
                      if (project) openProject(project.id);
                    }
                  }}
                />
              )}
            </section>
            {showShared ? (
              <section
                className="dashboard-section"
                ref={sharedRef}
                aria-labelledby="dashboard-shared-heading"
                data-section="shared"
              >
                <div className="dashboard-section-heading">
                  <h2 id="dashboard-shared-heading">{t('dashboard.shared_projects_heading')}</h2>
                </div>
                {loading && sharedProjects.length === 0 ? null : sharedProjects.length === 0 ? (
                  <p className="dashboard-empty-hint">{t('dashboard.shared_projects_empty')}</p>
                ) : (
                  <ProjectCarousel
                    label={t('dashboard.shared_projects_heading')}
                    slides={sharedSlides}
                    busy={busy}
                    onOpen={(index) => {
                      const project = sharedProjects[index];
                      if (project) openProject(project.id);
                    }}
                  />
                )}
              </section>
            ) : null}
          </>
        )}
      </div>
      {showSwitcher ? (
        <nav className="dashboard-switcher" aria-label={t('dashboard.sections_aria')}>
          {switcher.map((entry) => (
            <button
              key={entry.id}
              type="button"
              className={`dashboard-switcher-button ${section === entry.id ? 'is-active' : ''}`}
              aria-pressed={section === entry.id}
              onClick={() => chooseSection(entry.id)}
            >
              {entry.id === 'owned' ? <BooksIcon /> : entry.id === 'shared' ? <PeopleIcon /> : null}
              {t(entry.labelKey)}
            </button>
          ))}
        </nav>
      ) : null}
      {dialog ? (
        <ProjectDialog
          editing={dialog.editing}
          eventId={dialog.eventId}
          phase={phase}
          onSubmit={(values) => void submitDialog(values)}
          onClose={() => setDialog(null)}
        />
      ) : null}
      {pendingDelete ? (
        <ConfirmDialog
          title={t('confirm_dialog.delete_project.title')}
          message={t('confirm_dialog.delete_project.message')}
          confirmLabel={t('common.delete')}
          zIndex={DIALOG_LAYER}
          onConfirm={() => void confirmDelete()}
          onCancel={() => setPendingDelete(null)}
        />
      ) : null}
    </div>
  );
}
