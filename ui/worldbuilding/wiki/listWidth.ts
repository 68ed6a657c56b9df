/** The width of the wiki's list panel: the same in every category, kept on this device. */
import { readKey, writeKey } from '../../foundation/storage';

export const LIST_WIDTH_KEY = 'nerith_wiki_list_panel_width';
export const LIST_WIDTH_DEFAULT = 288;
export const LIST_WIDTH_MIN = 220;
export const LIST_WIDTH_MAX = 520;

/** A width held to 220-520 and rounded; anything that is not a number is the default. */
export function clampListWidth(value: number): number {
  if (!Number.isFinite(value)) return LIST_WIDTH_DEFAULT;
  return Math.round(Math.min(LIST_WIDTH_MAX, Math.max(LIST_WIDTH_MIN, value)));
}

export function readListWidth(): number {
  const stored = readKey(LIST_WIDTH_KEY);
  if (stored === null || stored.trim() === '') return LIST_WIDTH_DEFAULT;
  return clampListWidth(Number(stored));
}

export function storeListWidth(width: number): void {
  writeKey(LIST_WIDTH_KEY, String(clampListWidth(width)));
}
