/** The right-click menu of the empty board: four things to add where the click was. */
import { useEffect, useRef } from 'react';
import { useTranslation } from 'react-i18next';
import type { MenuAction } from '../board/store';
import { useBoard } from './boardContext';

const ITEMS: { action: MenuAction; emoji: string; key: string }[] = [
  { action: 'note', emoji: '📝', key: 'wiki.blueprint.canvas_add_note' },
  { action: 'image', emoji: '🖼️', key: 'wiki.blueprint.canvas_add_image' },
  { action: 'youtube', emoji: '▶️', key: 'wiki.blueprint.canvas_add_youtube' },
  { action: 'group', emoji: '📦', key: 'wiki.blueprint.canvas_add_group' },
];

export function ContextMenu() {
  const { t } = useTranslation();
  const menu = useBoard((s) => s.menu);
  const add = useBoard((s) => s.addFromMenu);
  const close = useBoard((s) => s.closeMenu);
  const list = useRef<HTMLUListElement>(null);
  const open = menu !== null;

  // As in a desktop application, any press outside the menu closes it, with
  // either button and anywhere in the window; a right-click on the empty board
  // then opens a new one where it landed. Escape closes it too.
  useEffect(() => {
    if (!open) return;
    const onPress = (event: PointerEvent) => {
      if (!list.current?.contains(event.target as Node)) close();
    };
    const onKey = (event: KeyboardEvent) => {
      if (event.key === 'Escape') close();
    };
    document.addEventListener('pointerdown', onPress, true);
    window.addEventListener('keydown', onKey);
    return () => {
      document.removeEventListener('pointerdown', onPress, true);
      window.removeEventListener('keydown', onKey);
    };
  }, [open, close]);

  if (!menu) return null;
  return (
    <ul
      ref={list}
      className="bp-context-menu"
      role="menu"
      style={{ left: menu.screen.x + 4, top: menu.screen.y + 4 }}
      onContextMenu={(e) => e.preventDefault()}
    >
      {ITEMS.map((item) => (
        <li key={item.action}>
          <button type="button" role="menuitem" onClick={() => add(item.action)}>
            <span aria-hidden="true">{item.emoji}</span> {t(item.key)}
          </button>
        </li>
      ))}
    </ul>
  );
}
