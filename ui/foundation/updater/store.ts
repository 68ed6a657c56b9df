/**
 * The offered update: found once per page load by the desktop host, shown in
 * a dialog until the writer installs it or puts it off. Outside the host
 * there is no updater and nothing is ever offered.
 *
 * A copy the writer cannot change (installed by the system's package
 * manager) is never offered "Update now", which could only fail: it is told
 * once per version to update through the package manager instead.
 */
import { create } from 'zustand';
import { invokeHost, isInsideHost, type HostCommandMap } from '../host';
import { readKey, writeKey } from '../storage';

/** The last version a system-managed copy was told about. */
export const SYSTEM_NOTICE_KEY = 'nerith_updater_system_notice_version';

export type UpdateOffer = NonNullable<HostCommandMap['updater:check']['result']>;

interface UpdaterState {
  pending: UpdateOffer | null;
  installing: boolean;
}

export const useUpdater = create<UpdaterState>(() => ({ pending: null, installing: false }));

/** What the install step tells the writer when it fails; the dialog supplies the text. */
export interface InstallDeps {
  showFailure(): void;
}

let checked = false;

/**
 * Asks the host once for this page: a newer release becomes the pending
 * offer, unless this copy cannot install it and was already told about that
 * version; none leaves nothing; an error is only logged.
 */
export async function checkForUpdateOnce(): Promise<void> {
  if (checked || !isInsideHost()) return;
  checked = true;
  try {
    const offer = await invokeHost('updater:check');
    if (!offer) return;
    if (!offer.installable && readKey(SYSTEM_NOTICE_KEY) === offer.version) {
      await closeOffer(offer.rid);
      return;
    }
    useUpdater.setState({ pending: offer, installing: false });
  } catch (error) {
    console.error('Error comprobando actualizaciones:', error);
  }
}

async function closeOffer(rid: number): Promise<void> {
  try {
    await invokeHost('resources:close', { rid });
  } catch {
    /* the handle is gone either way */
  }
}

/**
 * "Not now" on an installable offer: the host forgets it and the next start
 * asks again. On the package-manager notice ("OK"): this version is not
 * mentioned again; a later one is.
 */
export async function declineUpdate(): Promise<void> {
  const { pending, installing } = useUpdater.getState();
  if (installing) return;
  useUpdater.setState({ pending: null, installing: false });
  if (!pending) return;
  if (!pending.installable) writeKey(SYSTEM_NOTICE_KEY, pending.version);
  await closeOffer(pending.rid);
}

/**
 * "Update now": download, check and install through the host, then restart
 * into the new version. On any failure the dialog stays open, so the writer
 * can try again or put it off.
 */
export async function installUpdate(deps: InstallDeps): Promise<void> {
  const { pending, installing } = useUpdater.getState();
  if (!pending || !pending.installable || installing) return;
  useUpdater.setState({ installing: true });
  try {
    await invokeHost('updater:download_and_install', { rid: pending.rid });
    await invokeHost('process:restart');
  } catch (error) {
    console.error('[updater] no se pudo instalar la actualización:', error);
    deps.showFailure();
    useUpdater.setState({ installing: false });
  }
}

/** Test use: a fresh page load. */
export function resetUpdaterForTests(): void {
  checked = false;
  useUpdater.setState({ pending: null, installing: false });
}
