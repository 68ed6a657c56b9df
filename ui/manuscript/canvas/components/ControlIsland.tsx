/** The small bar that puts the panels back, shows and hides them, and opens the chapter tools. */
import { useRef, type PointerEvent, type ReactElement } from 'react';
import { useTranslation } from 'react-i18next';
import { LineIcon } from '../../../foundation/icons';
import { keepReachable, type PanelId, type Point, type Viewport } from '../layout';
import { pressedOnControl, startPointerDrag } from './pointerDrag';

/** Distance of the unplaced island from the usable area's corner (the stylesheet's default). */
const ISLAND_MARGIN = 20;

const ICONS: Record<'reset' | PanelId | 'replace' | 'versions', ReactElement> = {
  reset: <path d="M3 12a9 9 0 1 0 3-6.7M3 4v5h5" />,
  chapters: <path d="M8 6h12M8 12h12M8 18h12M4 6h.01M4 12h.01M4 18h.01" />,
  notes: <path d="M5 4h14v16H5zM9 8h6M9 12h6M9 16h4" />,
  chapterNotes: <path d="M4 20l4-1 11-11-3-3L5 16zM14 6l3 3" />,
  replace: <path d="M4 7h11l-3-3M20 17H9l3 3M4 7v3M20 17v-3" />,
  versions: <path d="M12 8v4l3 2M3.05 11a9 9 0 1 1 .5 4M3 16v-5h5" />,
};

function Icon({ name }: { name: keyof typeof ICONS }) {
  return <LineIcon size={17}>{ICONS[name]}</LineIcon>;
}

export interface ControlIslandProps {
  /** Where it is drawn; null keeps it in the bottom-right corner. */
  at: Point | null;
  viewport: Viewport;
  visible: Record<PanelId, boolean>;
  chapterOpen: boolean;
  /** Resetting the layout is a change to the project and needs an editable canvas. */
  canReset: boolean;
  onMove(to: Point): void;
  onReset(): void;
  onToggle(panel: PanelId): void;
  onReplace(): void;
  onVersions(): void;
}

const TOGGLES: readonly { panel: PanelId; hide: string; show: string }[] = [
  { panel: 'chapters', hide: 'editor.toggle_chapters_hide', show: 'editor.toggle_chapters_show' },
  { panel: 'notes', hide: 'editor.toggle_notes_hide', show: 'editor.toggle_notes_show' },
  {
    panel: 'chapterNotes',
    hide: 'editor.toggle_chapter_notes_hide',
    show: 'editor.toggle_chapter_notes_show',
  },
];

/**
 * Unplaced, the island sits in the bottom-right corner of the area the
 * canvas may use, so a bar on the right or at the bottom never covers it.
 */
function cornerOffsets(viewport: ControlIslandProps['viewport']) {
  if (typeof window === 'undefined') return undefined;
  return {
    right: Math.max(0, window.innerWidth - viewport.width) + ISLAND_MARGIN,
    bottom: Math.max(0, window.innerHeight - viewport.height) + ISLAND_MARGIN,
  };
}

export function ControlIsland(props: ControlIslandProps) {
  const { t } = useTranslation();
  const ref = useRef<HTMLDivElement>(null);
  // Kept inside the window by its own measured size, which changes with the chapter tools.
  const box = ref.current;
  const drawn =
    props.at &&
    keepReachable(
      props.at,
      { width: box?.offsetWidth ?? 0, height: box?.offsetHeight ?? 0 },
      props.viewport,
    );

  const onDown = (event: PointerEvent) => {
    if (pressedOnControl(event)) return;
    const rect = ref.current?.getBoundingClientRect();
    if (!rect) return;
    const offset = { x: event.clientX - rect.left, y: event.clientY - rect.top };
    startPointerDrag(event, {
      move: (e) => props.onMove({ x: e.clientX - offset.x, y: e.clientY - offset.y }),
      end: () => undefined,
    });
  };

  return (
    <div
      ref={ref}
      className="canvas-island"
      role="toolbar"
      aria-label={t('editor.control_island_aria')}
      data-testid="control-island"
      style={
        drawn
          ? { left: drawn.x, top: drawn.y, right: 'auto', bottom: 'auto' }
          : cornerOffsets(props.viewport)
      }
      onPointerDown={onDown}
    >
      <span className="canvas-island-grip" aria-hidden="true" />
      <button
        type="button"
        className="canvas-island-button"
        title={t('editor.reset_layout')}
        aria-label={t('editor.reset_layout')}
        disabled={!props.canReset}
        onClick={props.onReset}
      >
        <Icon name="reset" />
      </button>
      <span className="canvas-island-separator" aria-hidden="true" />
      {TOGGLES.map(({ panel, hide, show }) => {
        const label = t(props.visible[panel] ? hide : show);
        return (
          <button
            key={panel}
            type="button"
            className="canvas-island-button"
            title={label}
            aria-label={label}
            aria-pressed={props.visible[panel]}
            data-panel={panel}
            onClick={() => props.onToggle(panel)}
          >
            <Icon name={panel} />
          </button>
        );
      })}
      {props.chapterOpen && (
        <>
          <span className="canvas-island-separator" aria-hidden="true" />
          <button
            type="button"
            className="canvas-island-button canvas-island-button--text"
            title={t('editor.variable_replace_open_aria')}
            aria-label={t('editor.variable_replace_open_aria')}
            onClick={props.onReplace}
          >
            <Icon name="replace" />
            <span>{t('editor.variable_replace_open')}</span>
          </button>
          <button
            type="button"
            className="canvas-island-button canvas-island-button--text"
            title={t('editor.versions_open_aria')}
            aria-label={t('editor.versions_open_aria')}
            onClick={props.onVersions}
          >
            <Icon name="versions" />
            <span>{t('editor.versions_open')}</span>
          </button>
        </>
      )}
    </div>
  );
}
