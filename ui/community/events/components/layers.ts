/**
 * Stacking of the events view's dialogs: above the app's bars (which sit at
 * 20000) like the project dialog, the confirmations above the dialogs they
 * come from.
 */
export const EVENT_DIALOG_LAYER = 30000;
export const EVENT_CONFIRM_LAYER = 30200;
