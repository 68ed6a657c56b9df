/**
 * The writing dashboard. Its window (with the charting library) is loaded
 * only when a writer opens it, so the first page stays light.
 */
import { lazy } from 'react';

export const WritingDashboard = lazy(() => import('./components/WritingDashboard'));
export type { WritingDashboardProps } from './components/WritingDashboard';
