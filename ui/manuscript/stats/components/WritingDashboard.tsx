/**
 * The writing dashboard: streaks, today's words against the goal, activity
 * calendars, the growth line and badges for the open project, plus export,
 * import and deletion of the writer's tallies of it.
 */
import { useCallback, useEffect, useId, useMemo, useRef, useState } from 'react';
import { useTranslation } from 'react-i18next';
import type { SupabaseClient } from '@supabase/supabase-js';
import { Modal } from '../../../foundation/dialogs';
import { snapshotChaptersOf, useOpenProjectChapters } from '../../records';
import { saveGoal, storeDailyGoal, useStatsVersion } from '../../sessions';
import { countWords } from '../../words';
import {
  deleteHistory,
  exportStats,
  loadDashboard,
  runImport,
  type DashboardData,
} from '../actions';
import { evaluateBadges } from '../badges';
import { lastMonths, monthsInRange, MAX_RANGE_MONTHS } from '../calendar';
import { localDateText, monthOfDate, monthText, parseMonth, shiftMonth } from '../dates';
import { goalPercent } from '../goalInput';
import { MAX_IMPORT_BYTES, planImport } from '../importParser';
import { growthSeries, seriesBounds } from '../progress';
import { summarize, wordsToday } from '../summary';
import { BadgeIcon } from './BadgeIcon';
import { DeleteConfirm } from './DeleteConfirm';
import { GoalEditor } from './GoalEditor';
import { GrowthChart } from './GrowthChart';
import { HeatLegend, MonthCalendar } from './MonthCalendar';
import '../stats.css';

/** Above the settings panel that opens the dashboard. */
const LAYER = 30100;

type Tab = 'this_month' | '6m' | 'custom' | 'linear';
const TABS: readonly { id: Tab; key: string }[] = [
  { id: 'this_month', key: 'settings.stats_dash_tab_this_month' },
  { id: '6m', key: 'settings.stats_dash_tab_6m' },
  { id: 'custom', key: 'settings.stats_dash_tab_custom' },
  { id: 'linear', key: 'settings.stats_dash_tab_linear' },
];

type Status = { tone: 'ok' | 'error'; text: string } | null;

export interface WritingDashboardProps {
  cloud: SupabaseClient;
  /** The signed-in writer, or null. */
  userId: string | null;
  projectId: string;
  onClose(): void;
}

const EMPTY: DashboardData = { history: new Map(), progress: [], goal: 1 };

export default function WritingDashboard({
  cloud,
  userId,
  projectId,
  onClose,
}: WritingDashboardProps) {
  const { t, i18n } = useTranslation();
  const titleId = useId();
  const locale = i18n.language?.startsWith('es') ? 'es-ES' : 'en-US';
  const numbers = useMemo(() => new Intl.NumberFormat(locale), [locale]);
  const version = useStatsVersion((s) => s.version);

  const [today, setToday] = useState(() => localDateText());
  const [data, setData] = useState<DashboardData>(EMPTY);
  const [goal, setGoal] = useState<number | null>(null);
  const [status, setStatus] = useState<Status>(null);
  const [tab, setTab] = useState<Tab>('this_month');
  const [editorOpen, setEditorOpen] = useState(false);
  const [confirmOpen, setConfirmOpen] = useState(false);
  const [exporting, setExporting] = useState(false);
  const [importing, setImporting] = useState(false);
  const editButton = useRef<HTMLButtonElement>(null);
  const filePicker = useRef<HTMLInputElement>(null);

  const current = monthOfDate(today)!;
  const [customFrom, setCustomFrom] = useState(() => monthText(shiftMonth(current, -5)));
  const [customTo, setCustomTo] = useState(() => monthText(current));
  const [lineFrom, setLineFrom] = useState<string | null>(null);
  const [lineTo, setLineTo] = useState<string | null>(null);

  // Reloaded whenever tallies change anywhere (a flush, an import, a goal
  // save), and when the goal editor opens or closes. An answer that arrives
  // after the project or the writer changed is dropped.
  useEffect(() => {
    let live = true;
    const day = localDateText();
    void loadDashboard(cloud, projectId).then((loaded) => {
      if (!live) return;
      setToday(day);
      setData(loaded);
      if (!editorOpen) setGoal(loaded.goal);
    });
    return () => {
      live = false;
    };
  }, [cloud, projectId, userId, version, editorOpen]);

  // The goal shown here is the one this machine keeps for when the cloud is out of reach.
  useEffect(() => {
    if (goal === null) return;
    try {
      storeDailyGoal(goal);
    } catch {
      /* a full or blocked storage only loses the offline copy */
    }
  }, [goal]);

  const chapters = useOpenProjectChapters((s) => snapshotChaptersOf(s, projectId));
  const projectTotal = useMemo(
    () => chapters.reduce((sum, chapter) => sum + countWords(chapter.content), 0),
    [chapters],
  );

  const shownGoal = goal ?? data.goal;
  const summary = useMemo(() => summarize(data.history, today), [data.history, today]);
  const todayWords = wordsToday(data.history, today);
  const badges = evaluateBadges({
    summary,
    dailyGoal: shownGoal,
    wordsToday: todayWords,
    projectTotal,
  });
  const series = useMemo(
    () => growthSeries(data.progress, data.history),
    [data.progress, data.history],
  );
  const bounds = seriesBounds(series, today);

  const dismiss = () => {
    if (confirmOpen) return;
    if (editorOpen) setEditorOpen(false);
    else onClose();
  };

  const closeEditor = useCallback(() => setEditorOpen(false), []);
  const saveNewGoal = async (value: number) => {
    const ok = await saveGoal(cloud, value, userId, projectId);
    if (ok) {
      setGoal(Math.max(1, Math.floor(value)));
      setEditorOpen(false);
    }
    return ok;
  };

  const exportNow = async () => {
    if (!userId) return;
    setExporting(true);
    const result = await exportStats(
      cloud,
      userId,
      projectId,
      t('settings.stats_export_fallback_project_name'),
    );
    setExporting(false);
    if (!result.ok) {
      setStatus({
        tone: 'error',
        text: t('settings.stats_export_json_error', { message: result.message }),
      });
    } else if (result.outcome !== 'cancelled') {
      setStatus({ tone: 'ok', text: t('settings.stats_export_json_ok') });
    }
  };

  const importFile = async (file: File | undefined) => {
    if (filePicker.current) filePicker.current.value = '';
    if (!userId || !file) {
      setStatus({ tone: 'error', text: t('settings.stats_import_need_session') });
      return;
    }
    setImporting(true);
    try {
      // A file far larger than any export is refused before it is read into memory.
      const plan =
        file.size > MAX_IMPORT_BYTES
          ? planImport('', file.size)
          : planImport(await file.text(), file.size);
      const outcome = await runImport(cloud, projectId, plan);
      if (outcome.kind === 'refused') {
        setStatus({
          tone: 'error',
          text:
            'warning' in outcome
              ? outcome.warning
              : t(outcome.key, { mb: MAX_IMPORT_BYTES / (1024 * 1024) }),
        });
      } else if (outcome.kind === 'failed') {
        const saved =
          outcome.inserted > 0
            ? ' ' + t('settings.stats_import_saved_before', { inserted: outcome.inserted })
            : '';
        setStatus({
          tone: 'error',
          text: t('settings.stats_import_db_error', { message: outcome.message }) + saved,
        });
      } else {
        const warned =
          outcome.warnings > 0
            ? ' ' + t('settings.stats_import_warnings', { n: outcome.warnings })
            : '';
        setStatus({
          tone: 'ok',
          text:
            t('settings.stats_import_ok', {
              inserted: outcome.inserted,
              days: outcome.days,
              rows: outcome.rows,
            }) + warned,
        });
      }
    } catch (error) {
      console.error('[stats] no se pudo importar:', error);
      setStatus({ tone: 'error', text: t('settings.stats_import_read_error') });
    } finally {
      setImporting(false);
    }
  };

  const deleteNow = async (): Promise<string | null> => {
    if (!userId) return 'no_session';
    const result = await deleteHistory(cloud, userId, projectId);
    if (!result.ok) {
      setStatus({
        tone: 'error',
        text: t('settings.stats_delete_error', { message: result.message }),
      });
      return result.message;
    }
    setData((d) => ({ ...d, history: new Map(), progress: [] }));
    setStatus({ tone: 'ok', text: t('settings.stats_delete_done') });
    setConfirmOpen(false);
    return null;
  };

  const custom = monthsInRange(
    parseMonth(customFrom) ?? shiftMonth(current, -5),
    parseMonth(customTo) ?? current,
  );
  const from = lineFrom ?? bounds.first;
  const to = lineTo ?? bounds.last;

  return (
    <Modal
      labelledBy={titleId}
      onDismiss={dismiss}
      zIndex={LAYER}
      maxWidth={1280}
      className="stats-dashboard"
    >
      <header className="stats-header">
        <div>
          <h2 id={titleId} className="stats-title">
            {t('settings.stats_dash_title')}
          </h2>
          <p className="stats-subtitle">{t('settings.stats_dash_subtitle')}</p>
        </div>
        <button
          type="button"
          className="stats-close"
          aria-label={t('settings.stats_dash_close_aria')}
          onClick={onClose}
        >
          ×
        </button>
      </header>

      <div className="stats-body">
        {status ? (
          <p
            className={`stats-status stats-status--${status.tone}`}
            role="status"
            data-testid="stats-status"
          >
            {status.text}
          </p>
        ) : null}

        <div className="stats-columns">
          <div className="stats-cards">
            <section className="stats-card" data-testid="stats-streak">
              <h3>{t('settings.stats_widget_streak')}</h3>
              <p className="stats-figure">
                <strong>{numbers.format(summary.currentStreak)}</strong>{' '}
                {t('settings.stats_widget_streak_unit')}
              </p>
              <p className="stats-hint">
                {t('settings.stats_widget_streak_best', {
                  n: numbers.format(summary.bestStreak),
                })}
              </p>
            </section>
            <section className="stats-card" data-testid="stats-project-total">
              <h3>{t('settings.stats_widget_project_total')}</h3>
              <p className="stats-figure">
                <strong>{numbers.format(projectTotal)}</strong>
              </p>
              <p className="stats-hint" data-testid="stats-today">
                {t('settings.stats_widget_today', { n: numbers.format(todayWords) })}
              </p>
            </section>
            <section className="stats-card" data-testid="stats-average">
              <h3>{t('settings.stats_widget_session_avg')}</h3>
              <p className="stats-figure">
                <strong>{numbers.format(Math.round(summary.averageWordsPerActiveDay))}</strong>
              </p>
              <p className="stats-hint">
                {t('settings.stats_widget_daily_avg_hint', {
                  n: numbers.format(Math.round(summary.dailyAverageSinceStart)),
                })}
              </p>
            </section>
          </div>

          <div className="stats-activity">
            <div
              className="stats-tabs"
              role="tablist"
              aria-label={t('settings.stats_dash_tabs_aria')}
            >
              {TABS.map(({ id, key }) => (
                <button
                  key={id}
                  type="button"
                  role="tab"
                  aria-selected={tab === id}
                  className={tab === id ? 'stats-tab stats-tab--active' : 'stats-tab'}
                  onClick={() => setTab(id)}
                >
                  {t(key)}
                </button>
              ))}
            </div>
            <div className="stats-tabpanel" role="tabpanel" data-tab={tab}>
              {tab === 'this_month' ? (
                <MonthCalendar
                  month={current}
                  history={data.history}
                  goal={shownGoal}
                  locale={locale}
                />
              ) : null}
              {tab === '6m' ? (
                <>
                  <div className="stats-months">
                    {lastMonths(current, 6).map((m) => (
                      <MonthCalendar
                        key={monthText(m)}
                        month={m}
                        history={data.history}
                        goal={shownGoal}
                        locale={locale}
                        titled
                      />
                    ))}
                  </div>
                  <HeatLegend />
                </>
              ) : null}
              {tab === 'custom' ? (
                <>
                  <div className="stats-range">
                    <label>
                      {t('settings.stats_dash_custom_from_month')}
                      <input
                        type="month"
                        value={customFrom}
                        max={customTo || undefined}
                        onChange={(e) => setCustomFrom(e.target.value)}
                      />
                    </label>
                    <label>
                      {t('settings.stats_dash_custom_to_month')}
                      <input
                        type="month"
                        value={customTo}
                        min={customFrom || undefined}
                        onChange={(e) => setCustomTo(e.target.value)}
                      />
                    </label>
                    {custom.truncated ? (
                      <span className="stats-range-warning" role="note">
                        {t('settings.stats_dash_custom_range_max', { n: MAX_RANGE_MONTHS })}
                      </span>
                    ) : null}
                  </div>
                  <div className="stats-months">
                    {custom.months.map((m) => (
                      <MonthCalendar
                        key={monthText(m)}
                        month={m}
                        history={data.history}
                        goal={shownGoal}
                        locale={locale}
                        titled
                      />
                    ))}
                  </div>
                  <HeatLegend />
                </>
              ) : null}
              {tab === 'linear' ? (
                <GrowthChart
                  series={series}
                  bounds={bounds}
                  from={from}
                  to={to}
                  locale={locale}
                  onFrom={setLineFrom}
                  onTo={setLineTo}
                />
              ) : null}
            </div>
          </div>
        </div>

        <section className="stats-goal" data-testid="stats-goal">
          <div className="stats-goal-row">
            <span className="stats-goal-label">{t('settings.stats_bar_daily')}</span>
            <button
              ref={editButton}
              type="button"
              className="stats-link"
              aria-expanded={editorOpen}
              onClick={() => setEditorOpen((open) => !open)}
            >
              {t('settings.stats_edit')}
            </button>
            <span className="stats-goal-ratio">
              {t('settings.stats_progress_ratio', {
                current: numbers.format(todayWords),
                goal: numbers.format(shownGoal),
              })}
            </span>
          </div>
          <div
            className="stats-bar"
            role="progressbar"
            aria-valuemin={0}
            aria-valuemax={100}
            aria-valuenow={Math.round(goalPercent(todayWords, shownGoal))}
          >
            <span style={{ width: `${goalPercent(todayWords, shownGoal)}%` }} />
          </div>
        </section>

        <section className="stats-badges">
          <h3>{t('settings.stats_dash_achievements_title')}</h3>
          <p className="stats-hint">{t('settings.stats_dash_achievements_sub')}</p>
          <ul>
            {badges.map(({ badge, unlocked }) => (
              <li
                key={badge.id}
                className={unlocked ? 'stats-badge stats-badge--unlocked' : 'stats-badge'}
                data-badge={badge.id}
                data-unlocked={unlocked}
              >
                <BadgeIcon name={badge.icon} />
                <div>
                  <strong>{t(`settings.stats_achv_${badge.id}`)}</strong>
                  <small>{t(`settings.stats_achv_${badge.id}_desc`)}</small>
                </div>
                <span className="stats-pill">{unlocked ? 'OK' : '—'}</span>
              </li>
            ))}
          </ul>
        </section>
      </div>

      <footer className="stats-footer">
        <button
          type="button"
          title={t('settings.stats_export_json_tooltip')}
          disabled={!userId || exporting}
          onClick={() => void exportNow()}
        >
          {exporting ? t('settings.stats_export_json_busy') : t('settings.stats_export_json')}
        </button>
        <button
          type="button"
          disabled={!userId || importing}
          onClick={() => filePicker.current?.click()}
        >
          {importing ? t('settings.stats_import_busy') : t('settings.stats_import_data')}
        </button>
        <input
          ref={filePicker}
          type="file"
          accept="application/json,.json"
          hidden
          data-testid="stats-import-file"
          onChange={(e) => void importFile(e.target.files?.[0])}
        />
        <button
          type="button"
          className="stats-danger"
          aria-label={t('settings.stats_delete_short_aria')}
          title={t('settings.stats_delete_short_aria')}
          disabled={!userId}
          onClick={() => setConfirmOpen(true)}
        >
          <svg viewBox="0 0 24 24" width="18" height="18" aria-hidden="true">
            <path
              d="M4 7h16M9 7V4h6v3M6 7l1 13h10l1-13M10 11v6M14 11v6"
              fill="none"
              stroke="currentColor"
              strokeWidth="1.8"
              strokeLinecap="round"
              strokeLinejoin="round"
            />
          </svg>
        </button>
      </footer>

      {editorOpen ? (
        <GoalEditor
          anchor={editButton}
          goal={shownGoal}
          zIndex={LAYER + 1}
          onClose={closeEditor}
          onSave={saveNewGoal}
        />
      ) : null}
      {confirmOpen ? (
        <DeleteConfirm
          zIndex={LAYER + 2}
          onClose={() => setConfirmOpen(false)}
          onConfirm={deleteNow}
        />
      ) : null}
    </Modal>
  );
}
