-- File buckets and who may put or remove objects in them. All buckets are
-- public: the interface stores and shows public addresses, which are served
-- without these rules. The rules below govern writing, removing and listing.
--
-- Layout the interface uses:
--   covers               <time>-<name>                  (bucket root)
--   avatars              <user id>/avatar-<user id>-<time>.<ext>
--   support_attachments  <user id>/<time>_<name>
--   wiki_assets,
--   wiki-assets          <characters|locations|bestiary|flora|artifacts|blueprint>/<project id>/<file>
--   blueprint_assets     blueprint/<project id>/<file>
-- Objects record their uploader in `owner`; nobody removes or replaces another
-- writer's object.

insert into storage.buckets (id, name, public)
values
  ('covers', 'covers', true),
  ('avatars', 'avatars', true),
  ('support_attachments', 'support_attachments', true),
  ('wiki_assets', 'wiki_assets', true),
  ('wiki-assets', 'wiki-assets', true),
  ('blueprint_assets', 'blueprint_assets', true)
on conflict (id) do update set public = excluded.public;

-- Avatars are pictures of at most 5 MiB (the account pane checks the same).
update storage.buckets
set file_size_limit = 5242880, allowed_mime_types = array['image/*']
where id = 'avatars';

-- The project whose assets folder an object path names, when the caller may
-- write that project; null otherwise.
create or replace function app_private.writable_asset_project(p_bucket text, p_name text)
returns uuid
language plpgsql
stable
set search_path = pg_catalog
as $$
declare
  v_folders text[] := storage.foldername(p_name);
  v_project uuid;
begin
  if coalesce(array_length(v_folders, 1), 0) < 2 then
    return null;
  end if;
  if p_bucket = 'blueprint_assets' then
    if v_folders[1] <> 'blueprint' then
      return null;
    end if;
  elsif v_folders[1] not in ('characters', 'locations', 'bestiary', 'flora', 'artifacts', 'blueprint') then
    return null;
  end if;
  v_project := app_private.try_uuid(v_folders[2]);
  if v_project is null or not app_private.can_write_project(v_project) then
    return null;
  end if;
  return v_project;
end;
$$;

revoke all on function app_private.writable_asset_project(text, text) from public;
grant execute on function app_private.writable_asset_project(text, text) to anon, authenticated, service_role;

-- The uploader's own folder (avatars, support attachments).
drop policy if exists nerith_own_folder_insert on storage.objects;
create policy nerith_own_folder_insert on storage.objects
  for insert to authenticated
  with check (bucket_id in ('avatars', 'support_attachments')
              and (storage.foldername(name))[1] = auth.uid()::text
              and owner = auth.uid());

-- Avatars are listed and tidied by their owner; attachments are filed, not read back.
drop policy if exists nerith_avatars_select on storage.objects;
create policy nerith_avatars_select on storage.objects
  for select to authenticated
  using (bucket_id = 'avatars' and (storage.foldername(name))[1] = auth.uid()::text and owner = auth.uid());

drop policy if exists nerith_avatars_update on storage.objects;
create policy nerith_avatars_update on storage.objects
  for update to authenticated
  using (bucket_id = 'avatars' and (storage.foldername(name))[1] = auth.uid()::text and owner = auth.uid())
  with check (bucket_id = 'avatars' and (storage.foldername(name))[1] = auth.uid()::text and owner = auth.uid());

drop policy if exists nerith_avatars_delete on storage.objects;
create policy nerith_avatars_delete on storage.objects
  for delete to authenticated
  using (bucket_id = 'avatars' and (storage.foldername(name))[1] = auth.uid()::text and owner = auth.uid());

-- Covers sit at the bucket root under time-stamped names; any writer may add
-- one, and only its uploader may replace or remove it.
drop policy if exists nerith_covers_insert on storage.objects;
create policy nerith_covers_insert on storage.objects
  for insert to authenticated
  with check (bucket_id = 'covers' and owner = auth.uid());

drop policy if exists nerith_covers_select on storage.objects;
create policy nerith_covers_select on storage.objects
  for select to authenticated
  using (bucket_id = 'covers' and owner = auth.uid());

drop policy if exists nerith_covers_update on storage.objects;
create policy nerith_covers_update on storage.objects
  for update to authenticated
  using (bucket_id = 'covers' and owner = auth.uid())
  with check (bucket_id = 'covers' and owner = auth.uid());

drop policy if exists nerith_covers_delete on storage.objects;
create policy nerith_covers_delete on storage.objects
  for delete to authenticated
  using (bucket_id = 'covers' and owner = auth.uid());

-- Project assets: added by the project's owner and editors inside the
-- project's folder; replaced or removed only by their uploader while they
-- still write in that project.
drop policy if exists nerith_project_assets_insert on storage.objects;
create policy nerith_project_assets_insert on storage.objects
  for insert to authenticated
  with check (bucket_id in ('wiki_assets', 'wiki-assets', 'blueprint_assets')
              and owner = auth.uid()
              and app_private.writable_asset_project(bucket_id, name) is not null);

drop policy if exists nerith_project_assets_select on storage.objects;
create policy nerith_project_assets_select on storage.objects
  for select to authenticated
  using (bucket_id in ('wiki_assets', 'wiki-assets', 'blueprint_assets')
         and owner = auth.uid()
         and app_private.writable_asset_project(bucket_id, name) is not null);

drop policy if exists nerith_project_assets_update on storage.objects;
create policy nerith_project_assets_update on storage.objects
  for update to authenticated
  using (bucket_id in ('wiki_assets', 'wiki-assets', 'blueprint_assets')
         and owner = auth.uid()
         and app_private.writable_asset_project(bucket_id, name) is not null)
  with check (bucket_id in ('wiki_assets', 'wiki-assets', 'blueprint_assets')
              and owner = auth.uid()
              and app_private.writable_asset_project(bucket_id, name) is not null);

drop policy if exists nerith_project_assets_delete on storage.objects;
create policy nerith_project_assets_delete on storage.objects
  for delete to authenticated
  using (bucket_id in ('wiki_assets', 'wiki-assets', 'blueprint_assets')
         and owner = auth.uid()
         and app_private.writable_asset_project(bucket_id, name) is not null);
