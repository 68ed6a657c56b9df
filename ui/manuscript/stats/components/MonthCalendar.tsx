/** One month of the activity calendar: six Monday-first weeks coloured by heat. */
import { useTranslation } from 'react-i18next';
import { monthGrid } from '../calendar';
import type { Month } from '../dates';
import { heatLevel, HEAT_LEVELS } from '../heat';

export interface MonthCalendarProps {
  month: Month;
  history: ReadonlyMap<string, number>;
  goal: number;
  locale: string;
  /** Shown above the grid when given (the multi-month views name each month). */
  titled?: boolean;
}

export function MonthCalendar({ month, history, goal, locale, titled }: MonthCalendarProps) {
  const { t } = useTranslation();
  const weekdays = t('settings.stats_dash_weekdays_short').split(',');
  const numbers = new Intl.NumberFormat(locale);
  const title = new Date(month.year, month.month - 1, 1).toLocaleDateString(locale, {
    month: 'short',
    year: 'numeric',
  });
  return (
    <figure className="stats-month" data-month={`${month.year}-${month.month}`}>
      {titled ? <figcaption className="stats-month-title">{title}</figcaption> : null}
      <div className="stats-month-grid" role="grid" aria-label={title}>
        {weekdays.map((initial, i) => (
          <span key={`h${i}`} className="stats-weekday" role="columnheader">
            {initial}
          </span>
        ))}
        {monthGrid(month).map((cell) => {
          const words = history.get(cell.date) ?? 0;
          const level = cell.inMonth ? heatLevel(words, goal) : null;
          return (
            <span
              key={cell.date}
              role="gridcell"
              className={
                level === null ? 'stats-day stats-day--outside' : `stats-day stats-heat-${level}`
              }
              data-date={cell.date}
              data-level={level ?? undefined}
              title={t('settings.stats_calendar_tooltip', {
                count: numbers.format(Math.max(0, words)) as unknown as number,
              })}
            >
              {cell.day}
            </span>
          );
        })}
      </div>
    </figure>
  );
}

/** "Less", the five colours, "More". */
export function HeatLegend() {
  const { t } = useTranslation();
  return (
    <div className="stats-legend" aria-hidden="true">
      <span>{t('settings.stats_dash_heatmap_less')}</span>
      {HEAT_LEVELS.map((level) => (
        <span key={level} className={`stats-legend-swatch stats-heat-${level}`} />
      ))}
      <span>{t('settings.stats_dash_heatmap_more')}</span>
    </div>
  );
}
