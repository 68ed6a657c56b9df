-- Who may read and write what. Row-level security is on for every table; a
-- table without a policy for an action refuses that action to everyone but the
-- service role.
--
-- Roles inside a project: the owner; an editor (reads and writes the
-- project's content, never its membership, details or existence); a reader
-- (reads only); the creator and co-hosts of the project's event (read only,
-- and may expel the project through expel_project_from_event).

-- Anonymous callers get nothing from the tables: sign-in needs only
-- lookup_email_for_username.
do $$
declare
  t text;
begin
  foreach t in array array[
    'profiles', 'user_profiles', 'friendships', 'events', 'event_hosts', 'projects', 'project_members',
    'chapters', 'project_settings', 'chapter_versions', 'writing_sessions', 'user_goals', 'project_goals',
    'wiki_characters', 'wiki_locations', 'power_systems', 'wiki_factions', 'wiki_bestiary', 'wiki_flora',
    'wiki_artifacts', 'wiki_free_notes', 'blueprint_canvas', 'comparator_characters', 'pomodoro_modes',
    'pomodoro_state', 'user_playlists', 'playlist_tracks', 'support_tickets'
  ] loop
    execute format('alter table public.%I enable row level security', t);
    execute format('revoke all on public.%I from anon', t);
    execute format('grant select, insert, update, delete on public.%I to authenticated', t);
    execute format('grant all on public.%I to service_role', t);
  end loop;
end;
$$;

revoke all on public.project_cumulative_progress from anon;
grant select on public.project_cumulative_progress to authenticated, service_role;

-- The helper schema's tables are the service's alone.
revoke all on all tables in schema app_private from public, anon, authenticated;
grant all on all tables in schema app_private to service_role;

-- Policy helpers are called with the caller's rights.
revoke all on all functions in schema app_private from public;
grant execute on all functions in schema app_private to anon, authenticated, service_role;

-- ---------------------------------------------------------------------------
-- Accounts

drop policy if exists profiles_select on public.profiles;
create policy profiles_select on public.profiles
  for select to authenticated using (true);

drop policy if exists profiles_insert_own on public.profiles;
create policy profiles_insert_own on public.profiles
  for insert to authenticated with check (id = auth.uid());

drop policy if exists profiles_update_own on public.profiles;
create policy profiles_update_own on public.profiles
  for update to authenticated using (id = auth.uid()) with check (id = auth.uid());

drop policy if exists user_profiles_select_own on public.user_profiles;
create policy user_profiles_select_own on public.user_profiles
  for select to authenticated using (user_id = auth.uid());

drop policy if exists user_profiles_insert_own on public.user_profiles;
create policy user_profiles_insert_own on public.user_profiles
  for insert to authenticated with check (user_id = auth.uid());

drop policy if exists user_profiles_update_own on public.user_profiles;
create policy user_profiles_update_own on public.user_profiles
  for update to authenticated using (user_id = auth.uid()) with check (user_id = auth.uid());

drop policy if exists friendships_select_party on public.friendships;
create policy friendships_select_party on public.friendships
  for select to authenticated using (auth.uid() in (requester_id, addressee_id));

drop policy if exists friendships_insert_requester on public.friendships;
create policy friendships_insert_requester on public.friendships
  for insert to authenticated with check (requester_id = auth.uid() and status = 'pending');

-- Only the person asked can accept.
drop policy if exists friendships_update_addressee on public.friendships;
create policy friendships_update_addressee on public.friendships
  for update to authenticated using (addressee_id = auth.uid()) with check (addressee_id = auth.uid());

-- Either side may decline, withdraw or end a friendship.
drop policy if exists friendships_delete_party on public.friendships;
create policy friendships_delete_party on public.friendships
  for delete to authenticated using (auth.uid() in (requester_id, addressee_id));

-- ---------------------------------------------------------------------------
-- Events

drop policy if exists events_select on public.events;
-- The direct column tests come first: a row being inserted is not yet visible
-- to the helper's snapshot, and INSERT ... RETURNING must still see it.
create policy events_select on public.events
  for select to authenticated
  using (creator_id = auth.uid() or is_public or app_private.can_read_event(id));

drop policy if exists events_insert_creator on public.events;
create policy events_insert_creator on public.events
  for insert to authenticated with check (creator_id = auth.uid());

drop policy if exists events_update_manager on public.events;
create policy events_update_manager on public.events
  for update to authenticated
  using (app_private.is_event_manager(id)) with check (app_private.is_event_manager(id));

-- Only the creator deletes, and only an event that is over.
drop policy if exists events_delete_creator on public.events;
create policy events_delete_creator on public.events
  for delete to authenticated
  using (creator_id = auth.uid() and app_private.event_is_ended(status, end_date));

drop policy if exists event_hosts_select on public.event_hosts;
create policy event_hosts_select on public.event_hosts
  for select to authenticated using (app_private.can_read_event(event_id));

drop policy if exists event_hosts_insert_manager on public.event_hosts;
create policy event_hosts_insert_manager on public.event_hosts
  for insert to authenticated with check (app_private.is_event_manager(event_id));

-- The creator removes co-hosts; a co-host may also step down.
drop policy if exists event_hosts_delete on public.event_hosts;
create policy event_hosts_delete on public.event_hosts
  for delete to authenticated
  using (user_id = auth.uid()
         or exists (select 1 from public.events e where e.id = event_id and e.creator_id = auth.uid()));

-- ---------------------------------------------------------------------------
-- Projects and memberships

drop policy if exists projects_select on public.projects;
create policy projects_select on public.projects
  for select to authenticated
  using (user_id = auth.uid()
         or app_private.can_read_project(id)
         or (event_id is not null and app_private.can_view_event_gallery(event_id)));

drop policy if exists projects_insert_owner on public.projects;
create policy projects_insert_owner on public.projects
  for insert to authenticated with check (user_id = auth.uid());

-- Editors pass here; a trigger limits them to the workspace columns.
drop policy if exists projects_update_writer on public.projects;
create policy projects_update_writer on public.projects
  for update to authenticated
  using (app_private.can_write_project(id)) with check (app_private.can_write_project(id));

drop policy if exists projects_delete_owner on public.projects;
create policy projects_delete_owner on public.projects
  for delete to authenticated using (user_id = auth.uid());

-- A member sees their own membership; the owner sees and manages them all.
drop policy if exists project_members_select on public.project_members;
create policy project_members_select on public.project_members
  for select to authenticated
  using (user_id = auth.uid() or app_private.is_project_owner(project_id));

drop policy if exists project_members_insert_owner on public.project_members;
create policy project_members_insert_owner on public.project_members
  for insert to authenticated with check (app_private.is_project_owner(project_id));

drop policy if exists project_members_update_owner on public.project_members;
create policy project_members_update_owner on public.project_members
  for update to authenticated
  using (app_private.is_project_owner(project_id)) with check (app_private.is_project_owner(project_id));

drop policy if exists project_members_delete_owner on public.project_members;
create policy project_members_delete_owner on public.project_members
  for delete to authenticated using (app_private.is_project_owner(project_id));

-- ---------------------------------------------------------------------------
-- Project content: readable by everyone with access to the project, writable
-- by its owner and editors.

do $$
declare
  t text;
begin
  foreach t in array array[
    'chapters', 'project_settings', 'project_goals', 'wiki_characters', 'wiki_locations', 'power_systems',
    'wiki_factions', 'wiki_bestiary', 'wiki_flora', 'wiki_artifacts', 'wiki_free_notes', 'blueprint_canvas',
    'comparator_characters'
  ] loop
    execute format('drop policy if exists %I on public.%I', t || '_select', t);
    execute format('create policy %I on public.%I for select to authenticated '
                   'using (app_private.can_read_project(project_id))', t || '_select', t);
    execute format('drop policy if exists %I on public.%I', t || '_insert', t);
    execute format('create policy %I on public.%I for insert to authenticated '
                   'with check (app_private.can_write_project(project_id))', t || '_insert', t);
    execute format('drop policy if exists %I on public.%I', t || '_update', t);
    execute format('create policy %I on public.%I for update to authenticated '
                   'using (app_private.can_write_project(project_id)) '
                   'with check (app_private.can_write_project(project_id))', t || '_update', t);
    execute format('drop policy if exists %I on public.%I', t || '_delete', t);
    execute format('create policy %I on public.%I for delete to authenticated '
                   'using (app_private.can_write_project(project_id))', t || '_delete', t);
  end loop;
end;
$$;

-- Versions are kept, never edited: read with the chapter, added by its writers.
drop policy if exists chapter_versions_select on public.chapter_versions;
create policy chapter_versions_select on public.chapter_versions
  for select to authenticated
  using (exists (select 1 from public.chapters c
                 where c.id = chapter_id and app_private.can_read_project(c.project_id)));

drop policy if exists chapter_versions_insert on public.chapter_versions;
create policy chapter_versions_insert on public.chapter_versions
  for insert to authenticated
  with check (exists (select 1 from public.chapters c
                      where c.id = chapter_id and app_private.can_write_project(c.project_id)));

-- Tallies: each writer logs their own words in projects they write in. The
-- owner and editors read every tally of the project (its statistics and
-- export); everyone reads their own.
drop policy if exists writing_sessions_select on public.writing_sessions;
create policy writing_sessions_select on public.writing_sessions
  for select to authenticated
  using (user_id = auth.uid() or app_private.can_write_project(project_id));

drop policy if exists writing_sessions_insert on public.writing_sessions;
create policy writing_sessions_insert on public.writing_sessions
  for insert to authenticated
  with check (user_id = auth.uid() and app_private.can_write_project(project_id));

drop policy if exists writing_sessions_update_own on public.writing_sessions;
create policy writing_sessions_update_own on public.writing_sessions
  for update to authenticated
  using (user_id = auth.uid())
  with check (user_id = auth.uid() and app_private.can_write_project(project_id));

drop policy if exists writing_sessions_delete_own on public.writing_sessions;
create policy writing_sessions_delete_own on public.writing_sessions
  for delete to authenticated using (user_id = auth.uid());

-- ---------------------------------------------------------------------------
-- Rows that belong to one writer only.

do $$
declare
  t text;
begin
  foreach t in array array['user_goals', 'pomodoro_modes', 'pomodoro_state', 'user_playlists'] loop
    execute format('drop policy if exists %I on public.%I', t || '_own', t);
    execute format('create policy %I on public.%I for all to authenticated '
                   'using (user_id = auth.uid()) with check (user_id = auth.uid())', t || '_own', t);
  end loop;
end;
$$;

drop policy if exists playlist_tracks_own on public.playlist_tracks;
create policy playlist_tracks_own on public.playlist_tracks
  for all to authenticated
  using (exists (select 1 from public.user_playlists p where p.id = playlist_id and p.user_id = auth.uid()))
  with check (exists (select 1 from public.user_playlists p where p.id = playlist_id and p.user_id = auth.uid()));

-- Tickets are filed, never read back by clients.
drop policy if exists support_tickets_insert_own on public.support_tickets;
create policy support_tickets_insert_own on public.support_tickets
  for insert to authenticated with check (user_id = auth.uid());
