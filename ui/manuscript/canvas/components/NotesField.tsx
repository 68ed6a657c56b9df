/** The writing area of a notes panel: a plain, borderless text field. */
export interface NotesFieldProps {
  value: string;
  placeholder: string;
  label: string;
  readOnly: boolean;
  testId: string;
  onChange(text: string): void;
  onBlur?(): void;
}

export function NotesField(props: NotesFieldProps) {
  return (
    <textarea
      className="canvas-notes-field"
      data-testid={props.testId}
      aria-label={props.label}
      value={props.value}
      placeholder={props.placeholder}
      readOnly={props.readOnly}
      spellCheck
      onChange={(e) => {
        if (!props.readOnly) props.onChange(e.target.value);
      }}
      onBlur={props.onBlur}
    />
  );
}

export function NotesHeading({ text }: { text: string }) {
  return <h3 className="canvas-kicker canvas-notes-heading">{text}</h3>;
}
