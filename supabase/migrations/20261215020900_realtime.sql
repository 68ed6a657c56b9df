-- Row changes the interface listens to: the writer's own preferences row (so
-- appearance and privacy follow them across devices) and their memberships
-- (so a shared project appears or closes at once). Deletes carry the whole old
-- row, which is how a removed member learns which project went away.

alter table public.project_members replica identity full;
alter table public.user_profiles replica identity full;

do $$
declare
  t text;
begin
  if not exists (select 1 from pg_publication where pubname = 'supabase_realtime') then
    create publication supabase_realtime;
  end if;
  foreach t in array array['user_profiles', 'project_members'] loop
    if not exists (
      select 1 from pg_publication_tables
      where pubname = 'supabase_realtime' and schemaname = 'public' and tablename = t
    ) then
      execute format('alter publication supabase_realtime add table public.%I', t);
    end if;
  end loop;
end;
$$;
