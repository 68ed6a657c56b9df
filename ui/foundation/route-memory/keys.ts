/** Local keys of the route memory and the session marks kept beside it. */
export const ACTIVE_PROJECT_ROUTE_KEY = 'nerith_active_project_route';
export const RECOVERY_PATH_KEY = 'nerith_workspace_recovery_path';
export const RECOVERY_AT_KEY = 'nerith_workspace_recovery_at';
/** Never written by this app; older builds left it behind, so sign-out removes it. */
export const APP_SESSION_STARTED_KEY = 'nerith_app_session_started';
export const EXPLICIT_SIGN_IN_KEY = 'nerith_explicit_sign_in';
