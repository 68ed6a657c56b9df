-- World wiki: the row rules already let only a project's owner and editors
-- add, change or remove its entries. These rules close what the policies
-- alone leave open, and size the pictures bucket.

-- An entry stays in the project it was made in. Entry ids are made by the
-- interface, so a save is an upsert on the id: without this, a writer who
-- edits two projects could carry another project's entry into their own by
-- saving a row with its id, since the update policy judges the row's old
-- project and the new one, each on its own.
create or replace function app_private.wiki_project_fixed()
returns trigger
language plpgsql
set search_path = pg_catalog
as $$
begin
  if new.project_id is distinct from old.project_id then
    raise exception 'a wiki entry cannot move to another project' using errcode = '42501';
  end if;
  return new;
end;
$$;

revoke all on function app_private.wiki_project_fixed() from public;

-- The writer recorded on an entry is whoever saved it last, whatever the
-- client sends: a save in someone else's name is not refused but made in the
-- caller's own. Saves by the service itself (no signed-in caller) keep what
-- they send.
create or replace function app_private.wiki_last_writer()
returns trigger
language plpgsql
set search_path = pg_catalog
as $$
declare
  v_me uuid := auth.uid();
begin
  if v_me is not null then
    new.user_id := v_me;
  end if;
  return new;
end;
$$;

revoke all on function app_private.wiki_last_writer() from public;

do $$
declare
  t text;
begin
  foreach t in array array['wiki_characters', 'wiki_locations', 'power_systems', 'wiki_factions',
                           'wiki_bestiary', 'wiki_flora', 'wiki_artifacts', 'wiki_free_notes'] loop
    execute format('create or replace trigger %I before update on public.%I '
                   'for each row execute function app_private.wiki_project_fixed()',
                   t || '_project_fixed', t);
    if t <> 'power_systems' then
      execute format('drop trigger if exists %I on public.%I', t || '_last_writer', t);
      execute format('create or replace trigger %I before insert or update on public.%I '
                     'for each row execute function app_private.wiki_last_writer()',
                     t || '_last_writer', t);
    end if;
  end loop;
end;
$$;

-- Entry pictures: images of at most 10 MiB, the same limit the editor checks
-- before uploading, so a client that skips the editor cannot fill the bucket
-- with anything else.
update storage.buckets
set file_size_limit = 10485760, allowed_mime_types = array['image/*']
where id in ('wiki_assets', 'wiki-assets');
