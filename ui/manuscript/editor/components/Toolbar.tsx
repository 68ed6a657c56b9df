/** The formatting bar: renders the declared toolbar records. */
import { useEffect, useReducer } from 'react';
import { useTranslation } from 'react-i18next';
import type { Editor } from '@tiptap/react';
import { TOOLBAR, isSeparator } from '../toolbar';

export function Toolbar({ editor }: { editor: Editor }) {
  const { t } = useTranslation();
  // Active states follow the selection, which changes without a React render.
  const [, refresh] = useReducer((n: number) => n + 1, 0);
  useEffect(() => {
    editor.on('transaction', refresh);
    return () => void editor.off('transaction', refresh);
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
