// Characters novelists type all the time and keyboards lack: the em dash of
// dialogue and the Spanish guillemets, inserted with the caret after them.
import { Extension } from '@tiptap/react';

export const EM_DASH = '\u2014';
export const GUILLEMETS = '\u00ab\u00bb';

declare module '@tiptap/core' {
  interface Commands<ReturnType> {
    typography: {
      insertEmDash: () => ReturnType;
      insertGuillemets: () => ReturnType;
    };
  }
}

export const Typography = Extension.create({
  name: 'typography',
  addCommands() {
    return {
      insertEmDash:
        () =>
        ({ commands }) =>
          commands.insertContent({ type: 'text', text: EM_DASH }),
      insertGuillemets:
        () =>
        ({ commands }) =>
          commands.insertContent({ type: 'text', text: GUILLEMETS }),
    };
  },
});
