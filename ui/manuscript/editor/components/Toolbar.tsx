/** The formatting bar: renders the declared toolbar records. */
import { useEffect, useReducer } from 'react';
import { useTranslation } from 'react-i18next';
import type { Editor } from '@tiptap/react';
import { TOOLBAR, isSeparator } from '../toolbar';

/** Which buttons show as active, as one comparable value. */
function activeStates(editor: Editor): string {
  return TOOLBAR.map((item) => (!isSeparator(item) && item.isActive(editor) ? '1' : '0')).join('');
}

export function Toolbar({ editor }: { editor: Editor }) {
  const { t } = useTranslation();
  // Active states follow the selection, which changes without a React render.
  // Most transactions are typed letters that change no button, and a render
  // of the page while the writer types is not free, so the bar renders only
  // when a button's state did change.
  const [, refresh] = useReducer((n: number) => n + 1, 0);
  useEffect(() => {
    let shown = activeStates(editor);
    const onTransaction = () => {
      const now = activeStates(editor);
      if (now === shown) return;
      shown = now;
      refresh();
    };
    editor.on('transaction', onTransaction);
    return () => void editor.off('transaction', onTransaction);
  }, [editor]);

  return (
    <div className="manuscript-toolbar" role="toolbar" data-testid="manuscript-toolbar">
      {TOOLBAR.map((item) =>
        isSeparator(item) ? (
          <span key={item.id} className="manuscript-toolbar-separator" aria-hidden="true" />
        ) : (
          <button
            key={item.id}
            type="button"
            title={t(item.labelKey)}
            aria-label={t(item.labelKey)}
            data-action={item.id}
            data-active={item.isActive(editor)}
            // Pressing must not take the focus (and the selection) from the text.
            onMouseDown={(event) => event.preventDefault()}
            onClick={() => item.run(editor)}
          >
            {item.glyph}
          </button>
        ),
      )}
    </div>
  );
}
