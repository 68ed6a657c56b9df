/** The dashboard and the project catalogue other screens read. */
export { useProjectCatalogue } from './store';
export {
  toProjectSummary,
  toSharedSummary,
  type ProjectSummary,
  type SharedProjectSummary,
} from './catalogue';
export {
  DashboardScreen,
  type DashboardScreenProps,
  type EventsViewProps,
} from './components/DashboardScreen';
export {
  readOwnedSort,
  storeOwnedSort,
  readHeroLastIndex,
  storeHeroLastIndex,
  useSocialMenuPreferences,
  SOCIAL_MENU_DEFAULTS,
  type OwnedSort,
  type SocialMenuVisibility,
} from './preferences';
export { coverFileName, coverFileProblem, COVER_MAX_BYTES } from './coverFile';
export {
  ProjectCarousel,
  type CarouselSlide,
  type CoverflowSettings,
} from './components/ProjectCarousel';
export { formatCardDate } from './cardFacts';
export { COVERS_BUCKET } from './api';
