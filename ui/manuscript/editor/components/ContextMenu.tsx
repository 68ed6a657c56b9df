/**
 * The editor's own context menu: clipboard commands and the drop cap. It
 * replaces the web view's menu, which knows nothing of drop caps and whose
 * paste would go around the input guard.
 */
import { useEffect, useLayoutEffect, useRef, useState } from 'react';
import { useTranslation } from 'react-i18next';
import type { Editor } from '@tiptap/react';
import {
  firstLetterRange,
  isApplePlatform,
  menuState,
  plainText,
  selectionRuns,
  shortcutLabel,
} from '../contextMenu';

export interface ContextMenuProps {
  editor: Editor;
  /** Where the secondary click happened, in window coordinates. */
  x: number;
  y: number;
  /** Pastes plain text through the input guard; false when it was refused. */
  paste(text: string): boolean;
  onClose(): void;
}

async function readClipboard(): Promise<string | null> {
  try {
    if (!navigator.clipboard?.readText) return null;
    return await navigator.clipboard.readText();
  } catch {
    return null;
  }
}

/** Copies the selection's plain text; the web view's own copy command is the fallback. */
async function copySelection(editor: Editor): Promise<boolean> {
  const { from, to } = editor.state.selection;
  const text = plainText(editor.state.doc, from, to);
  try {
    if (!navigator.clipboard?.writeText) throw new Error('no clipboard interface');
    await navigator.clipboard.writeText(text);
    return true;
  } catch {
    try {
      return document.execCommand('copy');
    } catch {
      return false;
    }
  }
}

export function ContextMenu({ editor, x, y, paste, onClose }: ContextMenuProps) {
  const { t } = useTranslation();
  const menu = useRef<HTMLDivElement>(null);
  const [clipboardText, setClipboardText] = useState<string | null>(null);
  const [place, setPlace] = useState({ left: x, top: y });
  const apple = isApplePlatform();

  const { from, to } = editor.state.selection;
  const state = menuState({
    editable: editor.isEditable,
    selectedText: plainText(editor.state.doc, from, to),
    inDropCap: editor.isActive('dropCap'),
    clipboardText,
  });

  useEffect(() => {
    let current = true;
    void readClipboard().then((text) => current && setClipboardText(text));
    return () => {
      current = false;
    };
  }, []);

  useEffect(() => {
    const onKey = (event: KeyboardEvent) => {
      if (event.key === 'Escape') {
        event.preventDefault();
        onClose();
      }
    };
    const onPress = (event: PointerEvent) => {
      if (!menu.current?.contains(event.target as Node)) onClose();
    };
    window.addEventListener('keydown', onKey, true);
    window.addEventListener('pointerdown', onPress, true);
    return () => {
      window.removeEventListener('keydown', onKey, true);
      window.removeEventListener('pointerdown', onPress, true);
    };
  }, [onClose]);

  // Near the window's right or bottom edge the menu opens towards the pointer.
  useLayoutEffect(() => {
    const box = menu.current?.getBoundingClientRect();
    if (!box) return;
    setPlace({
      left: Math.max(0, Math.min(x, window.innerWidth - box.width)),
      top: Math.max(0, Math.min(y, window.innerHeight - box.height)),
    });
  }, [x, y]);

  const run = (action: () => void | Promise<void>) => () => {
    onClose();
    void action();
  };

  const copy = run(async () => {
    await copySelection(editor);
    editor.commands.focus();
  });
  const cut = run(async () => {
    if (!editor.isEditable) return;
    if (await copySelection(editor)) editor.chain().focus().deleteSelection().run();
  });
  const pasteItem = run(async () => {
    if (!editor.isEditable) return;
    const text = clipboardText ?? (await readClipboard());
    editor.commands.focus();
    if (text) paste(text);
  });
  const makeDropCap = run(() => {
    const letter = firstLetterRange(selectionRuns(editor.state));
    if (!letter) return;
    editor.chain().focus().setTextSelection(letter).setDropCap().run();
  });
  const removeDropCap = run(() => {
    editor.chain().focus().unsetDropCap().run();
  });

  const items = [
    { id: 'copy', label: t('editor.context_copy'), key: 'C' as const, on: state.copy, act: copy },
    { id: 'cut', label: t('editor.context_cut'), key: 'X' as const, on: state.cut, act: cut },
    {
      id: 'paste',
      label: t('editor.context_paste'),
      key: 'V' as const,
      on: state.paste,
      act: pasteItem,
    },
  ];

  return (
    <div
      ref={menu}
      className="editor-context-menu"
      role="menu"
      data-testid="editor-context-menu"
      style={{ left: place.left, top: place.top }}
      // The editor keeps its selection while the menu is used.
      onMouseDown={(event) => event.preventDefault()}
      onContextMenu={(event) => event.preventDefault()}
    >
      {items.map((item) => (
        <button
          key={item.id}
          type="button"
          role="menuitem"
          data-action={item.id}
          disabled={!item.on}
          onClick={item.act}
        >
          <span>{item.label}</span>
          <kbd>{shortcutLabel(item.key, apple)}</kbd>
        </button>
      ))}
      {(state.makeDropCap || state.removeDropCap) && (
        <div className="editor-context-menu-separator" role="separator" />
      )}
      {state.makeDropCap && (
        <button type="button" role="menuitem" data-action="drop-cap" onClick={makeDropCap}>
          <span>{t('editor.drop_cap_apply')}</span>
        </button>
      )}
      {state.removeDropCap && (
        <button type="button" role="menuitem" data-action="drop-cap-remove" onClick={removeDropCap}>
          <span>{t('editor.drop_cap_remove')}</span>
        </button>
      )}
    </div>
  );
}
