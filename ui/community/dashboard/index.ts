/** The dashboard and the project catalogue other screens read. */
export { useProjectCatalogue } from './store';
export { toProjectSummary, toSharedSummary, type ProjectSummary, type SharedProjectSummary } from './catalogue';
export { DashboardScreen } from './components/DashboardScreen';
