// Copying a name: the clipboard first; a web view that refuses it (no secure
// context, no permission) still honours the older copy command on a selection.

export interface CopyEnvironment {
  clipboard?: { writeText(text: string): Promise<void> } | undefined;
  document: Document;
}

/** Copies the text; true when one of the two ways worked. */
export async function copyText(
  text: string,
  env: CopyEnvironment = { clipboard: navigator.clipboard, document },
): Promise<boolean> {
  try {
    if (env.clipboard) {
      await env.clipboard.writeText(text);
      return true;
    }
  } catch {
    // Refused: fall through to the selection.
  }
  const area = env.document.createElement('textarea');
  area.value = text;
  area.setAttribute('readonly', '');
  area.style.position = 'fixed';
  area.style.left = '-9999px';
  env.document.body.appendChild(area);
  try {
    area.select();
    return env.document.execCommand('copy');
  } catch {
    return false;
  } finally {
    area.remove();
  }
}
