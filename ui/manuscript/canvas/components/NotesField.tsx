/** The writing area of a notes panel: a plain, borderless text field. */
export interface NotesFieldProps {
  value: string;
  placeholder: string;
  label: string;
  readOnly: boolean;
  testId: string;
  /** Said under the field while its text has not reached the cloud. */
  status?: string;
  onChange(text: string): void;
  onBlur?(): void;
}

export function NotesField(props: NotesFieldProps) {
  const field = (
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
  if (!props.status) return field;
  return (
    <>
      {field}
      <p className="canvas-notes-status" role="status">
        {props.status}
      </p>
    </>
  );
}

export function NotesHeading({ text }: { text: string }) {
  return <h3 className="canvas-kicker canvas-notes-heading">{text}</h3>;
}
