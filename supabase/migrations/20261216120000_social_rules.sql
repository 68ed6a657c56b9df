-- Social notices and the realtime channels of friends.
--
-- A notice tells one writer that their friendships changed ("someone asked to
-- be your friend", "your request was answered", "a friendship ended"). The
-- database writes it when the friendship row itself changes, so no client can
-- invent one, and it carries nothing the recipient could not read anyway: the
-- interface only reloads its friendships from the table when one arrives.
--
-- Each writer listens on a private channel of their own, "social-notices:<id>",
-- that nobody else may join; the notice rows reach it as row changes, which the
-- service delivers only to a subscriber who may read the row.

create table if not exists public.social_notices (
  id bigint generated always as identity primary key,
  recipient_id uuid not null references auth.users (id) on delete cascade,
  -- Who caused it; null when the database itself did (an account removed).
  sender_id uuid references auth.users (id) on delete set null,
  kind text not null,
  created_at timestamptz not null default now(),
  constraint social_notices_kind_check check (kind in ('incoming_request', 'friendships_refresh'))
);

create index if not exists social_notices_recipient_idx
  on public.social_notices (recipient_id, created_at);

alter table public.social_notices enable row level security;
revoke all on public.social_notices from anon;
-- Readable by its recipient only; written by the trigger below, never by a client.
revoke insert, update, delete on public.social_notices from authenticated;
grant select on public.social_notices to authenticated;
grant all on public.social_notices to service_role;

drop policy if exists social_notices_select_recipient on public.social_notices;
create policy social_notices_select_recipient on public.social_notices
  for select to authenticated using (recipient_id = auth.uid());

-- Leaves a notice for `p_recipient` unless that account is gone (the
-- friendships of a removed account are deleted on its way out, and a notice
-- for it would stop the removal). Notices are only a wake-up call, so those
-- older than a day are dropped as new ones arrive.
create or replace function app_private.leave_social_notice(p_recipient uuid, p_sender uuid, p_kind text)
returns void
language plpgsql
security definer
set search_path = pg_catalog
as $$
begin
  if p_recipient is null or not exists (select 1 from auth.users u where u.id = p_recipient) then
    return;
  end if;
  delete from public.social_notices
  where recipient_id = p_recipient and created_at < now() - interval '1 day';
  insert into public.social_notices (recipient_id, sender_id, kind)
  values (
    p_recipient,
    case when exists (select 1 from auth.users u where u.id = p_sender) then p_sender end,
    p_kind
  );
end;
$$;

revoke all on function app_private.leave_social_notice(uuid, uuid, text) from public, anon, authenticated;

-- A new request wakes its addressee; an accepted request wakes the requester;
-- a declined, withdrawn or ended friendship wakes whoever did not end it.
create or replace function app_private.notify_friendship_change()
returns trigger
language plpgsql
security definer
set search_path = pg_catalog
as $$
declare
  v_me uuid := auth.uid();
begin
  if tg_op = 'INSERT' then
    perform app_private.leave_social_notice(new.addressee_id, new.requester_id, 'incoming_request');
  elsif tg_op = 'UPDATE' then
    if new.status is distinct from old.status then
      perform app_private.leave_social_notice(new.requester_id, new.addressee_id, 'friendships_refresh');
    end if;
  else
    if v_me is distinct from old.requester_id then
      perform app_private.leave_social_notice(old.requester_id, v_me, 'friendships_refresh');
    end if;
    if v_me is distinct from old.addressee_id then
      perform app_private.leave_social_notice(old.addressee_id, v_me, 'friendships_refresh');
    end if;
  end if;
  return null;
end;
$$;

revoke all on function app_private.notify_friendship_change() from public, anon, authenticated;

create or replace trigger friendships_notify
  after insert or update or delete on public.friendships
  for each row execute function app_private.notify_friendship_change();

do $$
begin
  if not exists (select 1 from pg_publication where pubname = 'supabase_realtime') then
    create publication supabase_realtime;
  end if;
  if not exists (
    select 1 from pg_publication_tables
    where pubname = 'supabase_realtime' and schemaname = 'public' and tablename = 'social_notices'
  ) then
    alter publication supabase_realtime add table public.social_notices;
  end if;
end;
$$;

-- ---------------------------------------------------------------------------
-- Who may join which private channel. These rules live on realtime.messages,
-- where the service looks when a private channel is joined or written to.

-- A writer's notice channel is theirs alone.
drop policy if exists social_notices_channel_read on realtime.messages;
create policy social_notices_channel_read on realtime.messages
  for select to authenticated
  using (realtime.topic() = 'social-notices:' || auth.uid()::text);

-- Who is online is shown to signed-in writers only; the channel carries
-- presence alone, so nobody can broadcast on it.
drop policy if exists social_presence_read on realtime.messages;
create policy social_presence_read on realtime.messages
  for select to authenticated
  using (realtime.topic() = 'social_presence');

drop policy if exists social_presence_track on realtime.messages;
create policy social_presence_track on realtime.messages
  for insert to authenticated
  with check (realtime.topic() = 'social_presence' and extension = 'presence');
