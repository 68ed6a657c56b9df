/** The cumulative growth line between two dates. */
import { useTranslation } from 'react-i18next';
import {
  CartesianGrid,
  Line,
  LineChart,
  ResponsiveContainer,
  Tooltip,
  XAxis,
  YAxis,
} from 'recharts';
import { pointsBetween, type GrowthPoint } from '../progress';

export interface GrowthChartProps {
  series: readonly GrowthPoint[];
  bounds: { first: string; last: string };
  from: string;
  to: string;
  locale: string;
  onFrom(value: string): void;
  onTo(value: string): void;
}

export function GrowthChart({ series, bounds, from, to, locale, onFrom, onTo }: GrowthChartProps) {
  const { t } = useTranslation();
  const numbers = new Intl.NumberFormat(locale);
  // The axis is narrow; a year of writing reaches six figures, so ticks are written short.
  const ticks = new Intl.NumberFormat(locale, { notation: 'compact', maximumFractionDigits: 1 });
  const points = pointsBetween(series, from, to);
  return (
    <div className="stats-growth">
      <div className="stats-range">
        <label>
          {t('settings.stats_dash_linear_from')}
          <input
            type="date"
            value={from}
            min={bounds.first}
            max={to && to < bounds.last ? to : bounds.last}
            onChange={(e) => onFrom(e.target.value)}
          />
        </label>
        <label>
          {t('settings.stats_dash_linear_to')}
          <input
            type="date"
            value={to}
            min={from && from > bounds.first ? from : bounds.first}
            max={bounds.last}
            onChange={(e) => onTo(e.target.value)}
          />
        </label>
      </div>
      {points.length === 0 ? (
        <p className="stats-empty">{t('settings.stats_dash_progress_line_empty')}</p>
      ) : (
        <div className="stats-growth-chart" data-points={points.length}>
          <ResponsiveContainer width="100%" height="100%">
            <LineChart data={points} margin={{ top: 12, right: 16, bottom: 4, left: 4 }}>
              <CartesianGrid vertical={false} stroke="var(--border-soft)" strokeOpacity={0.7} />
              <XAxis
                dataKey="date"
                tickFormatter={(date: string) => date.slice(5)}
                minTickGap={20}
                tick={{ fill: 'var(--text-muted)', fontSize: 12 }}
                stroke="var(--border-soft)"
              />
              <YAxis
                width={48}
                tickFormatter={(n: number) => ticks.format(n)}
                tick={{ fill: 'var(--text-muted)', fontSize: 12 }}
                stroke="var(--border-soft)"
              />
              <Tooltip
                formatter={(value) => numbers.format(Number(value))}
                contentStyle={{
                  background: 'var(--dialog-bg)',
                  border: '1px solid var(--dialog-border)',
                  color: 'var(--text-body)',
                }}
              />
              <Line
                type="monotone"
                dataKey="total"
                stroke="#ef4444"
                strokeWidth={3}
                dot={{ r: 4 }}
                activeDot={{ r: 5 }}
                isAnimationActive={false}
              />
            </LineChart>
          </ResponsiveContainer>
        </div>
      )}
    </div>
  );
}
