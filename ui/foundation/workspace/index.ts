/** The project workspace and its gate. */
export { WorkspaceScreen, TAB_SCREENS, type TabScreenProps } from './components/WorkspaceScreen';
export { MAX_CATALOGUE_RELOADS, type GateStatus } from './gate';
