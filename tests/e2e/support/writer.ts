/** Writers and pages: account set-up through the cloud, and the steps a writer takes on screen. */
import { randomUUID } from 'node:crypto';
import { createClient, type SupabaseClient } from '@supabase/supabase-js';
import { expect } from 'vitest';
import type { Page } from 'playwright-core';
import WebSocket from 'ws';
import type { Cloud } from './app';
import { followVerifyLink, waitForLink } from './outbox';

export interface Writer {
  username: string;
  email: string;
  password: string;
}

export function newWriter(): Writer {
  const tag = randomUUID().replace(/-/g, '').slice(0, 10);
  return { username: `w_${tag}`, email: `w_${tag}@example.test`, password: `pw-${tag}` };
}

function nodeClient(cloud: Cloud): SupabaseClient {
  // Node 20 has no WebSocket of its own; the client wants one even if no channel is opened.
  return createClient(cloud.url, cloud.anonKey, {
    auth: { persistSession: false, autoRefreshToken: false },
    realtime: { transport: WebSocket as unknown as typeof globalThis.WebSocket },
  });
}

/** An account that can sign in, made through the cloud as the sign-up form would; gives its id. */
export async function createAccount(cloud: Cloud, writer: Writer): Promise<string> {
  const client = nodeClient(cloud);
  const { data, error } = await client.auth.signUp({
    email: writer.email,
    password: writer.password,
    options: { data: { username: writer.username } },
  });
  if (error) throw new Error(`sign-up failed: ${error.message}`);
  if (!data.session)
    await followVerifyLink(await waitForLink(cloud.outboxDir, writer.email, 'signup'));
  if (!data.user) throw new Error('sign-up gave no user');
  return data.user.id;
}

/** The writer's own cloud client, signed in. */
export async function signedInClient(cloud: Cloud, writer: Writer): Promise<SupabaseClient> {
  const client = nodeClient(cloud);
  const { error } = await client.auth.signInWithPassword({
    email: writer.email,
    password: writer.password,
  });
  if (error) throw new Error(`sign-in failed: ${error.message}`);
  return client;
}

/** A project owned by the writer, created through the cloud. */
export async function createProject(cloud: Cloud, writer: Writer, title: string): Promise<string> {
  const client = await signedInClient(cloud, writer);
  const { data: user } = await client.auth.getUser();
  const { data, error } = await client
    .from('projects')
    .insert({ title, user_id: user.user?.id })
    .select('id')
    .single();
  if (error) throw new Error(`project insert failed: ${error.message}`);
  return String((data as { id: unknown }).id);
}

/** A fresh start: no session, no preferences, the sign-in screen. */
export async function freshStart(page: Page, baseUrl: string): Promise<void> {
  // Cleared from a page of the same origin that does not run the app, so no
  // answer still in flight can write a key back after the clearing.
  await page.goto(baseUrl + '/local-cloud.js');
  await page.evaluate(() => window.localStorage.clear());
  await page.goto(baseUrl + '/');
  await page.getByTestId('sign-in-book').waitFor();
}

export async function openBook(page: Page): Promise<void> {
  await page.getByTestId('sign-in-book').hover();
  await page.locator('[data-testid="sign-in-book"][data-open="true"]').waitFor();
}

export async function submit(page: Page): Promise<void> {
  await page.locator('form.auth-form button[type="submit"]').click();
}

export async function signInWith(page: Page, identifier: string, password: string): Promise<void> {
  await openBook(page);
  await page.locator('input[name="identifier"]').fill(identifier);
  await page.locator('input[name="password"]').fill(password);
  await submit(page);
}

/** The notice dialog's message, after waiting for it to open. */
export async function noticeMessage(page: Page): Promise<string> {
  const message = page.getByTestId('notice-message');
  await message.waitFor();
  return (await message.textContent()) ?? '';
}

export async function closeNotice(page: Page): Promise<void> {
  await page.getByRole('dialog').locator('.modal-button--primary').click();
  await page.getByRole('dialog').waitFor({ state: 'detached' });
}

export async function waitForShell(page: Page): Promise<void> {
  await page.locator('.app-authenticated-shell').waitFor();
}

export async function signOut(page: Page): Promise<void> {
  await page.getByRole('button', { name: 'Sign out', exact: true }).click();
  await page.getByTestId('sign-in-book').waitFor();
}

export function expectPath(page: Page, path: string): void {
  expect(new URL(page.url()).pathname).toBe(path);
}

/** Asks for a reset mail through the cloud and opens its link on the served page. */
export async function openResetLink(
  page: Page,
  baseUrl: string,
  cloud: Cloud,
  writer: Writer,
): Promise<void> {
  const { error } = await nodeClient(cloud).auth.resetPasswordForEmail(writer.email);
  if (error) throw new Error(`reset request failed: ${error.message}`);
  const landing = await followVerifyLink(
    await waitForLink(cloud.outboxDir, writer.email, 'recovery'),
  );
  // A mail link opens a fresh page, not a jump within the open one.
  await page.goto('about:blank');
  await page.goto(`${baseUrl}/${landing.hash}`);
}
