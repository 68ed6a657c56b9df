import { act, cleanup, render } from '@testing-library/react';
import { useState } from 'react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { SPY_ROOT_MARGIN, SPY_THRESHOLDS } from '../subsections';
import { useScrollSpy } from './useScrollSpy';

/** jsdom lays nothing out; the test plays the browser's part and reports visibility itself. */
class FakeObserver {
  static last: FakeObserver | null = null;
  observed: Element[] = [];
  disconnected = false;
  constructor(
    readonly callback: IntersectionObserverCallback,
    readonly options: IntersectionObserverInit,
  ) {
    FakeObserver.last = this;
  }
  observe(element: Element) {
    this.observed.push(element);
  }
  disconnect() {
    this.disconnected = true;
  }
  report(shares: Record<string, number | null>) {
    const entries = Object.entries(shares).map(([id, share]) => ({
      target: document.getElementById(`settings-sub-${id}`)!,
      isIntersecting: share !== null,
      intersectionRatio: share ?? 0,
    }));
    act(() => this.callback(entries as unknown as IntersectionObserverEntry[], this as never));
  }
}

function Pane({ ids }: { ids: string[] }) {
  const [root, setRoot] = useState<HTMLDivElement | null>(null);
  const [current, setCurrent] = useState<string | null>(null);
  useScrollSpy(root, ids, setCurrent);
  return (
    <div ref={setRoot} data-testid="root">
      <output data-testid="current">{current ?? ''}</output>
      {ids.map((id) => (
        <h4 key={id} id={`settings-sub-${id}`}>
          {id}
        </h4>
      ))}
    </div>
  );
}

beforeEach(() => vi.stubGlobal('IntersectionObserver', FakeObserver));
afterEach(() => {
  cleanup();
  vi.unstubAllGlobals();
});

describe('scroll spy', () => {
  it('watches every anchor inside the content band and selects the most visible', () => {
    const view = render(<Pane ids={['a', 'b', 'c']} />);
    const observer = FakeObserver.last!;
    expect(observer.options.root).toBe(view.getByTestId('root'));
    expect(observer.options.rootMargin).toBe(SPY_ROOT_MARGIN);
    expect(observer.options.threshold).toEqual(SPY_THRESHOLDS);
    expect(observer.observed.map((el) => el.id)).toEqual([
      'settings-sub-a',
      'settings-sub-b',
      'settings-sub-c',
    ]);

    observer.report({ a: 0.5, b: 0.15 });
    expect(view.getByTestId('current').textContent).toBe('a');
    // Later reports only name the anchors that changed; the others keep their share.
    observer.report({ a: null, c: 0.35 });
    expect(view.getByTestId('current').textContent).toBe('c');
    // Everything left the band: the last choice stays.
    observer.report({ b: null, c: null });
    expect(view.getByTestId('current').textContent).toBe('c');
  });

  it('stops watching when the pane goes', () => {
    const view = render(<Pane ids={['a']} />);
    const observer = FakeObserver.last!;
    view.unmount();
    expect(observer.disconnected).toBe(true);
  });
});
