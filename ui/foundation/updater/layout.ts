/** The update dialog's size and whether it shows release notes. */

export const UPDATE_DIALOG_LAYER = 120001;
const WIDTH_WITH_NOTES = 460;
const WIDTH_WITHOUT_NOTES = 400;
const MAX_HEIGHT = 560;

export interface UpdateDialogLayout {
  width: number;
  maxHeight: number;
  /** The trimmed notes, or null when there are none worth a box. */
  notes: string | null;
  /** The installed version line is shown only for a known version. */
  currentVersion: string | null;
}

export function updateDialogLayout(
  body: string | null | undefined,
  currentVersion: string | null | undefined,
  windowHeight: number,
): UpdateDialogLayout {
  const notes = typeof body === 'string' && body.trim() !== '' ? body.trim() : null;
  const installed =
    typeof currentVersion === 'string' && currentVersion.trim() !== '' ? currentVersion : null;
  return {
    width: notes ? WIDTH_WITH_NOTES : WIDTH_WITHOUT_NOTES,
    maxHeight: Math.min(Math.floor(windowHeight * 0.9), MAX_HEIGHT),
    notes,
    currentVersion: installed,
  };
}
