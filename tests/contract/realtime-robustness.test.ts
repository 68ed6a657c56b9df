// The realtime endpoint under misbehaving clients: broken frames, a thousand idle sockets, a
// reader too slow for its channel, a client that vanishes mid-send. Each time the server must
// stay up and the well-behaved clients must not notice.
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import WebSocket from 'ws';
import { startCloud, type Cloud } from '../harness/cloud';

let cloud: Cloud;
const FLOOD = 400;

beforeAll(async () => {
  cloud = await startCloud();
}, 180_000);

afterAll(async () => {
  await cloud?.stop();
});

interface Frame {
  topic: string;
  event: string;
  payload: Record<string, unknown>;
  ref: string | null;
}

/** A bare protocol-1.0.0 client, so the tests can send what a real client never would. */
class Peer {
  readonly frames: Frame[] = [];
  closeCode: number | undefined;
  private ref = 0;

  private constructor(readonly ws: WebSocket) {
    ws.on('message', (data, isBinary) => {
      if (!isBinary) this.frames.push(JSON.parse(data.toString()) as Frame);
    });
    ws.on('close', (code) => {
      this.closeCode = code;
    });
  }

  static async open(): Promise<Peer> {
    const url = `${cloud.url.replace('http', 'ws')}/realtime/v1/websocket?apikey=${cloud.anonKey}&vsn=1.0.0`;
    const ws = new WebSocket(url);
    const peer = new Peer(ws);
    await new Promise<void>((resolve, reject) => {
      ws.once('open', () => resolve());
      ws.once('error', reject);
    });
    return peer;
  }

  push(topic: string, event: string, payload: Record<string, unknown>): string {
    this.ref += 1;
    const ref = String(this.ref);
    this.ws.send(JSON.stringify({ topic, event, payload, ref, join_ref: '1' }));
    return ref;
  }

  async request(topic: string, event: string, payload: Record<string, unknown>): Promise<Frame> {
    const ref = this.push(topic, event, payload);
    await until(() => this.frames.some((f) => f.ref === ref && f.event === 'phx_reply'));
    return this.frames.find((f) => f.ref === ref && f.event === 'phx_reply')!;
  }

  join(topic: string, broadcast = { ack: false, self: false }): Promise<Frame> {
    return this.request(`realtime:${topic}`, 'phx_join', {
      config: {
        broadcast,
        presence: { key: '', enabled: false },
        postgres_changes: [],
        private: false,
      },
    });
  }

  async heartbeat(): Promise<string> {
    const reply = await this.request('phoenix', 'heartbeat', {});
    return (reply.payload as { status: string }).status;
  }
}

async function until(condition: () => boolean): Promise<void> {
  while (!condition()) await new Promise((r) => setTimeout(r, 20));
}

describe('misbehaving clients', () => {
  it('a malformed frame closes only that socket, with an error code', async () => {
    const bystander = await Peer.open();
    await bystander.join('shared');
    for (const garbage of [
      '{not json',
      '["1","2","realtime:x","phx_join",{}]',
      Buffer.from([9, 9, 9]),
    ]) {
      const bad = await Peer.open();
      await bad.join('shared');
      bad.ws.send(garbage);
      await until(() => bad.closeCode !== undefined);
      expect(bad.closeCode).toBe(1007);
    }
    expect(await bystander.heartbeat()).toBe('ok');
    bystander.ws.close();
  });

  it('a thousand idle sockets do not get in the way of a broadcast', async () => {
    const idle: Peer[] = [];
    for (let i = 0; i < 1000; i += 1) idle.push(await Peer.open());
    await Promise.all(idle.slice(0, 200).map((p) => p.join(`idle-${p.frames.length}`)));

    const a = await Peer.open();
    const b = await Peer.open();
    await a.join('busy', { ack: true, self: false });
    await b.join('busy');
    const ack = await a.request('realtime:busy', 'broadcast', {
      type: 'broadcast',
      event: 'ping',
      payload: { n: 1 },
    });
    expect((ack.payload as { status: string }).status).toBe('ok');
    await until(() => b.frames.some((f) => f.event === 'broadcast'));
    expect(idle.every((p) => p.closeCode === undefined)).toBe(true);
    for (const p of [...idle, a, b]) p.ws.close();
  }, 120_000);

  it('a reader that stops reading is dropped, and the sender carries on', async () => {
    const sender = await Peer.open();
    const slow = await Peer.open();
    const steady = await Peer.open();
    await sender.join('flood', { ack: true, self: false });
    await slow.join('flood');
    await steady.join('other');
    // Stop reading at the TCP level: the server's frames pile up for this client only.
    (slow.ws as unknown as { _socket: { pause(): void; resume(): void } })._socket.pause();

    const chunk = 'x'.repeat(256 * 1024);
    // Well past the per-socket queue limit (32 MB) plus what the kernel buffers on both sides.
    for (let i = 0; i < FLOOD; i += 1) {
      const reply = await sender.request('realtime:flood', 'broadcast', {
        type: 'broadcast',
        event: 'chunk',
        payload: { i, chunk },
      });
      expect((reply.payload as { status: string }).status).toBe('ok');
    }
    expect(await steady.heartbeat()).toBe('ok');
    (slow.ws as unknown as { _socket: { resume(): void } })._socket.resume();
    await until(() => slow.closeCode !== undefined);
    // Whatever reached it before the cut came whole and in order; the rest was dropped.
    const got = slow.frames
      .filter((f) => f.event === 'broadcast')
      .map((f) => (f.payload.payload as { i: number }).i);
    expect(got).toEqual([...Array(got.length).keys()]);
    expect(got.length).toBeLessThan(FLOOD);
    expect(await sender.heartbeat()).toBe('ok');
    sender.ws.close();
    steady.ws.close();
  }, 120_000);

  it('a client that vanishes while frames are on their way leaves the server serving', async () => {
    const sender = await Peer.open();
    await sender.join('vanish', { ack: true, self: false });
    for (let round = 0; round < 5; round += 1) {
      const gone = await Peer.open();
      await gone.join('vanish');
      const chunk = 'y'.repeat(512 * 1024);
      for (let i = 0; i < 4; i += 1) {
        sender.push('realtime:vanish', 'broadcast', {
          type: 'broadcast',
          event: 'big',
          payload: { chunk },
        });
      }
      gone.ws.terminate();
    }
    expect(await sender.heartbeat()).toBe('ok');
    const fresh = await Peer.open();
    expect(await fresh.heartbeat()).toBe('ok');
    sender.ws.close();
    fresh.ws.close();
  });
});
