/** A round avatar, or the initial of a name when there is no picture. */
export function Avatar({
  url,
  name,
  size,
  className = '',
}: {
  url: string | null;
  name: string;
  size: number;
  className?: string;
}) {
  const style = { width: size, height: size };
  if (url) return <img className={`event-avatar ${className}`} src={url} alt="" style={style} />;
  return (
    <span
      className={`event-avatar event-avatar--initial ${className}`}
      style={style}
      aria-hidden="true"
    >
      {name.trim().slice(0, 1).toUpperCase() || '?'}
    </span>
  );
}
