/** A round picture of a writer, or the initial of their name when there is none. */
import { useState } from 'react';
import { initialOf } from '../relationship';

export function Avatar(props: {
  name: string;
  url: string | null;
  size: number;
  online?: boolean;
}) {
  const [broken, setBroken] = useState<string | null>(null);
  const showImage = props.url !== null && props.url !== broken;
  return (
    <span
      className={`social-avatar ${props.online ? 'social-avatar--online' : ''}`}
      style={{ width: props.size, height: props.size, fontSize: props.size * 0.42 }}
      data-online={props.online ? 'true' : undefined}
      aria-hidden="true"
    >
      {showImage ? (
        <img src={props.url ?? ''} alt="" onError={() => setBroken(props.url)} />
      ) : (
        initialOf(props.name)
      )}
    </span>
  );
}
