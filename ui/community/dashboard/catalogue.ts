/** Project summaries as the catalogue keeps them, normalised from `projects` rows. */

export interface ProjectSummary {
  id: string;
  user_id: string;
  title: string;
  description: string | null;
  genre: string | null;
  cover_url: string | null;
  cover_position: number | null;
  event_id: string | null;
  events?: { name: string; status: string };
  created_at: string;
  updated_at: string | null;
}

export interface SharedProjectSummary extends ProjectSummary {
  membershipRole: string;
  ownerAvatarUrl: string | null;
  ownerUsername: string | null;
}

type Row = Record<string, unknown>;

const text = (value: unknown) => (typeof value === 'string' ? value : '');
const optional = (value: unknown) =>
  typeof value === 'string' && value.trim() !== '' ? value : null;
const idText = (value: unknown) =>
  typeof value === 'string' ? value : typeof value === 'number' ? String(value) : '';
const first = (value: unknown): Row | null => {
  const one = Array.isArray(value) ? value[0] : value;
  return typeof one === 'object' && one !== null ? (one as Row) : null;
};

function coverPosition(value: unknown): number | null {
  const n = typeof value === 'number' ? value : typeof value === 'string' ? Number(value) : NaN;
  return Number.isFinite(n) ? Math.min(100, Math.max(0, Math.round(n))) : null;
}

export function toProjectSummary(row: Row): ProjectSummary {
  const summary: ProjectSummary = {
    id: idText(row.id),
    user_id: idText(row.user_id),
    title: text(row.title),
    description: optional(row.description),
    genre: optional(row.genre),
    cover_url: optional(row.cover_url),
    cover_position: coverPosition(row.cover_position),
    event_id: optional(
      typeof row.event_id === 'string' ? row.event_id.trim() : idText(row.event_id),
    ),
    created_at: text(row.created_at),
    updated_at: optional(row.updated_at),
  };
  const event = first(row.events);
  if (event) {
    const name = text(event.name).trim();
    const status = text(event.status).trim().toLowerCase();
    if (name !== '' || status !== '') summary.events = { name, status: status || 'active' };
  }
  return summary;
}

export function toSharedSummary(
  row: Row,
  userId: string,
  owners: Map<string, { avatar_url: unknown; username: unknown }>,
): SharedProjectSummary {
  const members = Array.isArray(row.project_members) ? (row.project_members as Row[]) : [];
  const mine = members.find((m) => idText(m.user_id) === userId);
  const role = text(mine?.role).trim();
  const base = toProjectSummary(row);
  const owner = owners.get(base.user_id);
  const username = text(owner?.username).trim();
  return {
    ...base,
    membershipRole: role === '' ? 'reader' : role,
    ownerAvatarUrl: optional(owner?.avatar_url),
    ownerUsername: username === '' ? null : username,
  };
}
