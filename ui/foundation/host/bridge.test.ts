import { afterEach, describe, expect, it, vi } from 'vitest';
import {
  NotInsideHostError,
  invokeHost,
  isInsideHost,
  listenHost,
  type HostBridge,
} from './bridge';

function install(bridge: HostBridge) {
  window.__NERITH_HOST__ = bridge;
}

afterEach(() => {
  delete window.__NERITH_HOST__;
});

describe('isInsideHost', () => {
  it('looks at the page every time', () => {
    expect(isInsideHost()).toBe(false);
    install({ invoke: async () => undefined, listen: () => () => undefined });
    expect(isInsideHost()).toBe(true);
    delete window.__NERITH_HOST__;
    expect(isInsideHost()).toBe(false);
  });
});

describe('invokeHost', () => {
  it('passes the command and its named arguments and returns the answer', async () => {
    const invoke = vi.fn(async () => 'Nerith Studio');
    install({ invoke, listen: () => () => undefined });
    await expect(invokeHost('window:title')).resolves.toBe('Nerith Studio');
    await invokeHost('window:set_size', { width: 1280, height: 720 });
    expect(invoke).toHaveBeenNthCalledWith(1, 'window:title', undefined);
    expect(invoke).toHaveBeenNthCalledWith(2, 'window:set_size', { width: 1280, height: 720 });
  });

  it('rejects with the host text, as an Error, for refusals', async () => {
    install({
      invoke: () => Promise.reject('operation not permitted: window:minimize'),
      listen: () => () => undefined,
    });
    await expect(invokeHost('window:maximize')).rejects.toThrow(
      'operation not permitted: window:minimize',
    );
  });

  it('rejects outside the host without touching anything', async () => {
    await expect(invokeHost('app:version')).rejects.toBeInstanceOf(NotInsideHostError);
  });
});

describe('listenHost', () => {
  it('subscribes through the bridge and is a no-op outside it', () => {
    expect(listenHost('resized', () => undefined)).toBeTypeOf('function');
    const callbacks: ((p: unknown) => void)[] = [];
    install({
      invoke: async () => undefined,
      listen: (_event, cb) => {
        callbacks.push(cb);
        return () => undefined;
      },
    });
    const seen: number[] = [];
    listenHost('resized', (size) => seen.push(size.width));
    callbacks.forEach((cb) => cb({ width: 1600, height: 900 }));
    expect(seen).toEqual([1600]);
  });
});
