-- Chapters written by several writers at once. Each client keeps the chapter
-- as a mergeable document and appends its small changes to chapter_updates;
-- nothing is ever written over another writer's change. Any writer folds the
-- changes it has merged into chapter_documents (the merged document's state)
-- and writes the chapter's content and title from that same merge, so every
-- reader of chapters.content keeps working unchanged.
--
-- A stored document is replaced only by a compaction that started from it
-- (its rev): two writers compacting at once cannot each drop what the other
-- merged. Revs come from one sequence, so a document removed and started
-- again never reuses a rev an old client may still hold.

create sequence if not exists public.chapter_document_revs;

create table if not exists public.chapter_documents (
  chapter_id uuid primary key references public.chapters (id) on delete cascade,
  project_id uuid not null references public.projects (id) on delete cascade,
  -- The merged document, encoded as one update (base64).
  state text not null,
  rev bigint not null,
  updated_at timestamptz not null default now()
);

create table if not exists public.chapter_updates (
  id bigint generated always as identity primary key,
  chapter_id uuid not null references public.chapters (id) on delete cascade,
  project_id uuid not null references public.projects (id) on delete cascade,
  user_id uuid default auth.uid() references auth.users (id) on delete set null,
  -- One or more merged changes of one writer (base64); a megabyte is far above
  -- any burst of typing and keeps a runaway client from filling the table.
  data text not null check (length(data) between 1 and 1048576),
  created_at timestamptz not null default now()
);

create index if not exists chapter_updates_chapter_idx on public.chapter_updates (chapter_id, id);
create index if not exists chapter_updates_project_idx on public.chapter_updates (project_id);
create index if not exists chapter_documents_project_idx on public.chapter_documents (project_id);

-- Whether the project's event (if any) has ended, by its status or its end
-- date: typing stops the moment an event is over, not when someone notices.
create or replace function app_private.project_event_ended(p_project_id uuid)
returns boolean
language sql
stable
security definer
set search_path = pg_catalog
as $$
  select exists (
    select 1 from public.projects p join public.events e on e.id = p.event_id
    where p.id = p_project_id and app_private.event_is_ended(e.status, e.end_date)
  );
$$;

-- The chapter belongs to the project named on the row.
create or replace function app_private.chapter_in_project(p_chapter_id uuid, p_project_id uuid)
returns boolean
language sql
stable
security definer
set search_path = pg_catalog
as $$
  select exists (select 1 from public.chapters c where c.id = p_chapter_id and c.project_id = p_project_id);
$$;

alter table public.chapter_documents enable row level security;
alter table public.chapter_updates enable row level security;
revoke all on public.chapter_documents from anon;
revoke all on public.chapter_updates from anon;
-- Clients read both tables and append changes; the document, its revs and
-- the removal of folded changes belong to compact_chapter alone, so no client
-- can set a rev another still holds or drop changes nobody folded.
grant select on public.chapter_documents to authenticated;
grant select, insert on public.chapter_updates to authenticated;
grant all on public.chapter_documents, public.chapter_updates to service_role;
revoke all on sequence public.chapter_document_revs from public, anon, authenticated;
grant usage on sequence public.chapter_document_revs to service_role;

drop policy if exists chapter_documents_select on public.chapter_documents;
create policy chapter_documents_select on public.chapter_documents
  for select to authenticated using (app_private.can_read_project(project_id));

drop policy if exists chapter_updates_select on public.chapter_updates;
create policy chapter_updates_select on public.chapter_updates
  for select to authenticated using (app_private.can_read_project(project_id));

-- A writer adds changes of their own, to a chapter of the project named,
-- while the project's event (if any) still runs.
drop policy if exists chapter_updates_insert on public.chapter_updates;
create policy chapter_updates_insert on public.chapter_updates
  for insert to authenticated
  with check (user_id = auth.uid()
              and app_private.can_write_project(project_id)
              and app_private.chapter_in_project(chapter_id, project_id)
              and not app_private.project_event_ended(project_id));

-- A content write from anywhere but a compaction (an import, a find-and-replace
-- over chapters nobody has open, an older client) makes the stored text the
-- truth again: the document is dropped, and the next writer to open the
-- chapter starts it afresh from that text.
create or replace function app_private.drop_stale_chapter_document()
returns trigger
language plpgsql
security definer
set search_path = pg_catalog
as $$
begin
  if new.content is distinct from old.content
     and coalesce(current_setting('nerith.compacting', true), '') <> 'on' then
    delete from public.chapter_documents where chapter_id = new.id;
  end if;
  return new;
end;
$$;

create or replace trigger chapters_drop_stale_document
  after update of content on public.chapters
  for each row execute function app_private.drop_stale_chapter_document();

-- Folds merged changes into the stored document. p_expected_rev is the rev the
-- caller's document started from (null: the caller started from the chapter's
-- content because no document was stored). Answers the new rev, or null when
-- the stored document moved on meanwhile: the caller then merges the newer
-- document into its own and tries again. The changes listed in p_merged are
-- removed only together with the document that holds them.
create or replace function public.compact_chapter(
  p_chapter_id uuid,
  p_expected_rev bigint,
  p_state text,
  p_content text,
  p_title text,
  p_merged bigint[]
)
returns bigint
language plpgsql
security definer
set search_path = pg_catalog
as $$
declare
  v_project uuid;
  v_rev bigint;
begin
  -- The service's own rights, so every rule is checked here, for the caller.
  select c.project_id into v_project from public.chapters c where c.id = p_chapter_id;
  if not found or not app_private.can_read_project(v_project) then
    raise exception 'chapter not found' using errcode = 'P0002';
  end if;
  if not app_private.can_write_project(v_project) then
    raise exception 'permission denied for chapter' using errcode = '42501';
  end if;
  if app_private.project_event_ended(v_project) then
    raise exception 'event_ended: the event has ended and its projects are read-only'
      using errcode = '42501';
  end if;
  if p_state is null or length(p_state) = 0 then
    raise exception 'the document is empty' using errcode = '22023';
  end if;
  -- One compaction of a chapter at a time, so the check of the rev and the
  -- write that follows it cannot interleave with another's.
  perform pg_advisory_xact_lock(hashtextextended('chapter_document:' || p_chapter_id::text, 0));
  v_rev := nextval('public.chapter_document_revs');
  if p_expected_rev is null then
    insert into public.chapter_documents (chapter_id, project_id, state, rev)
    values (p_chapter_id, v_project, p_state, v_rev)
    on conflict (chapter_id) do nothing;
    if not found then
      return null;
    end if;
  else
    update public.chapter_documents
    set state = p_state, rev = v_rev, updated_at = now()
    where chapter_id = p_chapter_id and rev = p_expected_rev;
    if not found then
      return null;
    end if;
  end if;
  perform set_config('nerith.compacting', 'on', true);
  update public.chapters
  set content = coalesce(p_content, ''),
      title = coalesce(nullif(btrim(coalesce(p_title, '')), ''), title)
  where id = p_chapter_id
    and (content is distinct from coalesce(p_content, '')
         or title is distinct from coalesce(nullif(btrim(coalesce(p_title, '')), ''), title));
  perform set_config('nerith.compacting', 'off', true);
  -- A change only seconds old is left for a later fold: the other writers'
  -- live channels may still be delivering it, and a row gone before its
  -- delivery is checked may reach nobody. Keeping a folded change a little
  -- longer costs nothing, as merging it again changes nothing.
  if p_merged is not null and cardinality(p_merged) > 0 then
    delete from public.chapter_updates
    where chapter_id = p_chapter_id and id = any (p_merged)
      and created_at < now() - interval '30 seconds';
  end if;
  return v_rev;
end;
$$;

revoke all on function public.compact_chapter(uuid, bigint, text, text, text, bigint[]) from public, anon;
grant execute on function public.compact_chapter(uuid, bigint, text, text, text, bigint[])
  to authenticated, service_role;
revoke all on function app_private.project_event_ended(uuid) from public;
revoke all on function app_private.chapter_in_project(uuid, uuid) from public;
revoke all on function app_private.drop_stale_chapter_document() from public;
grant execute on function app_private.project_event_ended(uuid) to authenticated, service_role;
grant execute on function app_private.chapter_in_project(uuid, uuid) to authenticated, service_role;

-- Other writers hear each change as it is stored; an open project hears its
-- event end (by the organiser or the clock) the moment it does.
do $$
declare
  t text;
begin
  foreach t in array array['chapter_updates', 'events'] loop
    if not exists (
      select 1 from pg_publication_tables
      where pubname = 'supabase_realtime' and schemaname = 'public' and tablename = t
    ) then
      execute format('alter publication supabase_realtime add table public.%I', t);
    end if;
  end loop;
end;
$$;

-- The chapter's live channel (carets and names of who is typing): readable by
-- everyone with access to the chapter's project, written by its writers.
create or replace function app_private.chapter_topic_project(p_topic text)
returns uuid
language sql
stable
security definer
set search_path = pg_catalog
as $$
  select c.project_id from public.chapters c
  where p_topic like 'chapter:%' and c.id = app_private.try_uuid(substr(p_topic, 9));
$$;
revoke all on function app_private.chapter_topic_project(text) from public;
grant execute on function app_private.chapter_topic_project(text) to authenticated, service_role;

drop policy if exists chapter_channel_read on realtime.messages;
create policy chapter_channel_read on realtime.messages
  for select to authenticated
  using (realtime.topic() like 'chapter:%'
         and app_private.can_read_project(app_private.chapter_topic_project(realtime.topic())));

drop policy if exists chapter_channel_write on realtime.messages;
create policy chapter_channel_write on realtime.messages
  for insert to authenticated
  with check (realtime.topic() like 'chapter:%'
              and app_private.can_write_project(app_private.chapter_topic_project(realtime.topic())));
