/** The right-click menu of the empty board: four things to add where the click was. */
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
  if (!menu) return null;
  return (
    <ul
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
