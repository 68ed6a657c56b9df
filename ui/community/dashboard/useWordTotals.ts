/** Word totals of the listed projects, recounted whenever the catalogue publishes new lists. */
import { useEffect, useState } from 'react';
import type { SupabaseClient } from '@supabase/supabase-js';
import { fetchWordTotals } from './api';
import type { ProjectSummary } from './catalogue';

export function useWordTotals(
  cloud: SupabaseClient,
  owned: readonly ProjectSummary[],
  shared: readonly ProjectSummary[],
): Map<string, number> {
  const [totals, setTotals] = useState<Map<string, number>>(() => new Map());
  useEffect(() => {
    // A slower answer for lists that have since been replaced must not win.
    let live = true;
    const ids = [...owned, ...shared].map((p) => p.id);
    void fetchWordTotals(cloud, ids).then((next) => {
      if (live) setTotals(next);
    });
    return () => {
      live = false;
    };
  }, [cloud, owned, shared]);
  return totals;
}
